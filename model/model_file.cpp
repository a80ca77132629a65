#include "model/model_file.h"

#include <algorithm>

#include "model/mdl_lexer.h"
#include "model/mdl_reader.h"

namespace tess {

namespace {

// Every level the geosets name, -1 (all levels) included, ascending.
std::vector<int32_t> levelsOf(const MdxDocument& document) {
    std::vector<int32_t> levels;
    for (const Geoset& g : document.geosets) levels.push_back(g.lod);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

}  // namespace

MdxLoad readModelFile(std::span<const uint8_t> fileImage, const ModelReadOptions& options) {
    const bool text = !(fileImage.size() >= 4 && std::equal(fileImage.begin(), fileImage.begin() + 4, "MDLX")) &&
                      looksLikeMdl(fileImage);
    MdxLoad load = text ? readMdlDocument(fileImage) : readMdxDocument(fileImage);
    load.report.levelsOfDetail = levelsOf(*load.document);
    const int32_t kept = options.levelOfDetail.value_or(0);
    const auto elsewhere = [&](const Geoset& g) { return g.lod != kept && g.lod != -1; };
    const std::vector<Geoset>& geosets = load.document->geosets;
    if (std::none_of(geosets.begin(), geosets.end(), elsewhere)) return load;
    // Geoset animations name their geoset by index: they follow it to its new place, and those of
    // geosets left out name none.
    std::vector<int32_t> placeOf(geosets.size(), -1);
    int32_t next = 0;
    for (size_t g = 0; g < geosets.size(); ++g)
        if (!elsewhere(geosets[g])) placeOf[g] = next++;
    auto chosen = std::make_shared<MdxDocument>(*load.document);
    std::erase_if(chosen->geosets, elsewhere);
    for (GeosetAnimation& a : chosen->geosetAnimations)
        if (a.geosetId >= 0) a.geosetId = static_cast<size_t>(a.geosetId) < placeOf.size() ? placeOf[static_cast<size_t>(a.geosetId)] : -1;
    load.document = std::move(chosen);
    return load;
}

}  // namespace tess
