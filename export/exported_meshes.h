#pragma once
// Which geosets an export draws and how, whichever format it writes: the geosets with something to
// draw, each run's shader, the triangles of a geoset it can use, and the names its meshes get, so
// that a package's skins name the same meshes in either format.
#include <cstdint>
#include <string>
#include <vector>

#include "export/draw_plan.h"
#include "export/frame_hooks.h"
#include "export/game_ready_options.h"
#include "model/mdx_document.h"

namespace tess {

// The selected geosets (empty: every one) that have something to draw; a geoset without triangles
// would only be a surface for the skins to name.
std::vector<int32_t> exportedGeosets(const MdxDocument& model, const std::vector<uint8_t>& selected);

// Each run's shader: the names layerShaders gives each geoset's runs, else the geoset's or the one
// shader of the options.
std::vector<std::string> runShaders(const DrawPlan& draws, const GameReadyOptions& options);

// The geoset's triangles an export keeps, three vertex indices each: those whose corners are all
// vertices of the geoset (dropped counts the others) that the hooks (may be null) keep (leftOut
// says whether they left any out).
struct UsableCorners {
    std::vector<int32_t> corners;
    size_t dropped = 0;
    bool leftOut = false;
};
UsableCorners usableCorners(const MdxDocument& model, int32_t geoset, const GameReadyFrameHooks* hooks);
// "3 triangles of geoset 2 refer to vertices the geoset does not have and were left out."
Warning droppedTrianglesWarning(size_t dropped, int32_t geoset);

// A mesh's name: "mesh3" for geoset 3, "mesh3r2", "mesh3r3", ... for its further runs, and "p1",
// "p2", ... after it when it was split into several parts. Lowercase, without a trailing "_X", so
// that the engine keeps every name as it is and they stay unique.
std::string meshName(int32_t geoset, size_t runOfGeoset, size_t part, size_t parts);

}  // namespace tess
