#include "md3/export.h"

#include <algorithm>
#include <optional>

#include "md3/fast_export.h"

namespace tess {

std::string md3ModelName(const MdxDocument& model) {
    if (model.geosets.empty()) return {};
    // The entry as a 256-byte buffer holds it.
    std::string entry = model.geosets[0].name.substr(0, 255);
    return entry.size() > 3 ? entry.substr(0, entry.size() - 3) : std::string();
}

ExportSummary exportMd3(AnimationState& model, const std::string& outputPath, int32_t sequenceIndex,
                        const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser) {
    return exportMd3(model, std::make_unique<FileSink>(outputPath), outputPath, sequenceIndex, shaderText, geosetSelected,
                     poser);
}

ExportSummary exportMd3(AnimationState& model, std::unique_ptr<Md3Sink> sink, const std::string& outputName,
                        int32_t sequenceIndex, const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser) {
    ExportSummary summary;
    const MdxDocument& document = model.document();
    const auto sequences = static_cast<int32_t>(std::min<size_t>(document.sequences.size(), INT32_MAX));
    if (sequences > 0 && (sequenceIndex < 0 || sequenceIndex >= sequences)) {
        summary.error = "there is no sequence " + std::to_string(sequenceIndex) + " (the model has " +
                        std::to_string(sequences) + ")";
        return summary;
    }
    const size_t geosets = document.geosets.size();
    const auto selected = geosetSelected.first(std::min(geosets, geosetSelected.size()));
    const auto surfaceCount = static_cast<int32_t>(std::count_if(selected.begin(), selected.end(), [](uint8_t b) { return b != 0; }));

    Md3Writer writer(md3ModelName(document), std::move(sink), &model, sequences > 0 ? sequenceIndex : 0, shaderText, surfaceCount);
    // Without a poser every frame is posed once for all surfaces; with one, each surface poses its
    // frames through it, as the writer does on its own.
    std::optional<FastVertexFrames> fast;
    if (poser) {
        writer.setPoser(poser);
    } else {
        fast.emplace(model, selected);
        fast->attach(writer);
    }
    summary.ok = !failed(writer.writeFile(selected, static_cast<int32_t>(std::min<size_t>(geosets, INT32_MAX))));
    summary.surfaces = writer.surfacesWritten();
    summary.frames = writer.frameCount();
    summary.bytes = writer.bytesWritten();
    summary.clampedValues = writer.clampedValues();
    summary.droppedTriangles = writer.droppedTriangles();
    summary.staticBindPose = writer.staticBindPose();
    if (!summary.ok) {
        const std::optional<Error> why = writer.outputError();
        summary.error = writer.exceedsOffsets() ? "the MD3 file would be larger than the 2 GiB its offsets can address"
                        : why                   ? why->message()
                                                : "cannot write " + outputName;
    }
    return summary;
}

}  // namespace tess
