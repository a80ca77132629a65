/*
 * Settles what an export draws of each geoset: which geosets take part, the shader of each run,
 * the usable triangles and the mesh names. Geosets keep their index in the model throughout, even
 * when others are left out. runShaders returns one entry per run in the plan's order, so both
 * lists share an index.
 */
#include "export/exported_meshes.h"

#include "io/number_text.h"

namespace tess {

std::vector<int32_t> exportedGeosets(const MdxDocument& model, const std::vector<uint8_t>& selected) {
    std::vector<int32_t> geosets;
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        // A selection shorter than the geoset list leaves out the geosets past its end.
        if (!selected.empty() && (g >= selected.size() || !selected[g])) continue;
        const Geoset& geoset = model.geosets[g];
        if (!geoset.bindVertices.empty() && geoset.indices.size() >= 3) geosets.push_back(static_cast<int32_t>(g));
    }
    return geosets;
}

std::vector<std::string> runShaders(const DrawPlan& draws, const GameReadyOptions& o) {
    std::vector<std::string> shaders;
    for (size_t first = 0, end = 0; first < draws.runs.size(); first = end) {
        const int32_t geoset = draws.runs[first].geoset;
        // Finds the end of this geoset's runs, relying on the plan keeping them side by side.
        for (end = first; end < draws.runs.size() && draws.runs[end].geoset == geoset;) ++end;
        if (o.layerShaders) {
            std::vector<std::string> names = o.layerShaders(std::span(draws.runs).subspan(first, end - first));
            // Cuts surplus names or pads with empty ones; otherwise the shaders of later geosets
            // would shift to the wrong runs.
            names.resize(end - first);
            for (std::string& name : names) shaders.push_back(std::move(name));
            continue;
        }
        const auto g = static_cast<size_t>(geoset);
        // Once geosetShaders has entries, a geoset beyond its end gets an empty name, not
        // o.shader.
        const std::string& shader = o.geosetShaders.empty() ? o.shader : g < o.geosetShaders.size() ? o.geosetShaders[g] : std::string();
        shaders.insert(shaders.end(), end - first, shader);
    }
    return shaders;
}

UsableCorners usableCorners(const MdxDocument& model, int32_t geosetIndex, const GameReadyFrameHooks* hooks) {
    const Geoset& geoset = model.geosets[static_cast<size_t>(geosetIndex)];
    const size_t indexTotal = geoset.indices.size(), vertexCount = geoset.bindVertices.size();
    UsableCorners out;
    // Rounds down to whole triangles: 8 indices reserve room for 6, and the loop ignores the last
    // two.
    out.corners.reserve(indexTotal / 3 * 3);
    for (size_t t = 0; t + 3 <= indexTotal; t += 3) {
        const uint16_t a = geoset.indices[t], b = geoset.indices[t + 1], c = geoset.indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
            ++out.dropped;
            continue;
        }
        // Asked only about triangles whose corners exist. t / 3 counts every triangle of the
        // geoset, dropped ones included.
        if (hooks && !hooks->keepTriangle(geosetIndex, t / 3)) {
            out.leftOut = true;
            continue;
        }
        out.corners.insert(out.corners.end(), {a, b, c});
    }
    return out;
}

Warning droppedTrianglesWarning(size_t dropped, int32_t geoset) {
    Warning w(WarningCode::DroppedTriangles,
              countText(static_cast<int64_t>(dropped), "triangle", "triangles") + " of geoset " + std::to_string(geoset) +
                  (dropped == 1 ? " refers to vertices the geoset does not have and was left out."
                                : " refer to vertices the geoset does not have and were left out."));
    w.geoset = geoset;
    return w;
}

std::string meshName(int32_t geoset, size_t runOfGeoset, size_t part, size_t parts) {
    // Runs and parts count from 0 here but from 1 in names: geoset 3, run 1, part 0 of 2 gives
    // "mesh3r2p1".
    std::string name = "mesh" + std::to_string(geoset);
    if (runOfGeoset > 0) name.append(1, 'r').append(std::to_string(runOfGeoset + 1));
    if (parts > 1) name.append(1, 'p').append(std::to_string(part + 1));
    return name;
}

}  // namespace tess
