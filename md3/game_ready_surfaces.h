#pragma once
// The game-ready export's surfaces: each geoset's usable triangles split within the engine's
// vertex and triangle limits, and, when a model has more surfaces than skins hold, the pieces of
// one shader and the same visibility packed together again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/frame_hooks.h"
#include "md3/game_ready_frames.h"
#include "model/mdx_document.h"

namespace tess::md3 {

// A part of one geoset within a surface. For each of its vertices: the geoset vertex it copies, and
// for a corner of its own of a triangle whose corners are not hidden together, that triangle (else
// -1); its triangles in its own indices, three each, in source corner order.
struct SurfacePiece {
    size_t source = 0;  // index into the GeosetFrames list
    std::vector<int32_t> vertices;
    std::vector<int32_t> owners;
    std::vector<int32_t> triangles;
};

struct Surface {
    std::string name;
    std::string shader;  // empty: none
    std::vector<SurfacePiece> pieces;  // one, unless pieces were merged; the surface's vertices in piece order

    size_t vertexCount() const;
    size_t triangleCount() const;
};

// Fills each source's corners with the geoset's usable triangles (a triangle naming a vertex the
// geoset does not have is left out, with a warning once per geoset), those the hooks keep (hooks
// may be null).
void collectCorners(const MdxDocument& model, std::vector<GeosetFrames>& sources, const GameReadyFrameHooks* hooks,
                    std::vector<Warning>& warnings);

// Each source's corners, split into surfaces within the engine's limits (triangles hidden apart
// get corners of their own, from the survey). Surfaces are named after their geoset ("mesh3"; the
// further runs of one geoset "mesh3r2", "mesh3r3", ...; "mesh3p1", "mesh3p2", ... when one was
// split): lowercase, without a trailing "_X", so the engine keeps every name as it is and they stay
// unique.
std::vector<Surface> buildSurfaces(const std::vector<GeosetFrames>& sources);

// Packs surfaces of one shader whose pieces are hidden and shown in the same frames into as few
// surfaces as the vertex and triangle limits allow (each keeps the name of its first piece), in
// order, until no more than maxSurfaces remain or nothing more can be packed. Returns the number
// of surfaces removed.
size_t mergeSurfaces(std::vector<Surface>& surfaces, const std::vector<GeosetFrames>& sources, size_t maxSurfaces);

}  // namespace tess::md3
