/*
 * Cuts the triangles of each geoset source into surfaces an MD3 can hold and, when there are still
 * too many, packs alike ones together again. collectCorners has to run first, because
 * buildSurfaces splits the corners it stores; mergeSurfaces then works on the resulting list in
 * place. Pieces point at their geometry by index into the sources, so that list must keep its
 * order between the calls. buildSurfaces leaves the shader empty and mergeSurfaces groups by it,
 * so shaders belong in between.
 */
#include "md3/game_ready_surfaces.h"

#include <map>
#include <utility>

#include "export/exported_meshes.h"
#include "export/mesh_split.h"
#include "md3/game_ready_visibility.h"
#include "md3/md3_format.h"

namespace tess::md3 {
size_t Surface::vertexCount() const {
    size_t n = 0;
    for (const SurfacePiece& p : pieces) n += p.vertices.size();
    return n;
}

size_t Surface::triangleCount() const {
    size_t n = 0;
    for (const SurfacePiece& p : pieces) n += p.triangles.size() / 3;
    return n;
}

void collectCorners(const MdxDocument& model, std::vector<GeosetFrames>& sources, const GameReadyFrameHooks* hooks,
                    std::vector<Warning>& warnings) {
    for (GeosetFrames& source : sources) {
        UsableCorners usable = usableCorners(model, source.geoset, hooks);
        std::vector<int32_t>& corners = source.corners;
        corners = std::move(usable.corners);
        const size_t dropped = usable.dropped;
        source.trianglesLeftOut = usable.leftOut;
        // Each corner indexes the marks directly, so usableCorners must hand back only indices
        // below vertexCount.
        source.used.assign(source.vertexCount, 0);
        for (int32_t v : corners) source.used[static_cast<size_t>(v)] = 1;
        // Sources of one geoset stand next to each other, so a look at the previous element is
        // enough to warn once; the first element has none to look at.
        const bool warned = &source != sources.data() && (&source - 1)->geoset == source.geoset;
        if (dropped && !warned) warnings.push_back(droppedTrianglesWarning(dropped, source.geoset));
    }
}

std::vector<Surface> buildSurfaces(const std::vector<GeosetFrames>& sources) {
    std::vector<Surface> surfaces;
    for (size_t si = 0, runOfGeoset = 0; si < sources.size(); ++si) {
        const GeosetFrames& source = sources[si];
        // Counted before the empty check, so a run without corners still uses up its number:
        // geosets 3, 3, 5 give runs 0, 1, 0 whichever of them are empty.
        runOfGeoset = si > 0 && sources[si - 1].geoset == source.geoset ? runOfGeoset + 1 : 0;
        if (source.corners.empty()) continue;
        const SeparatedMesh mesh = separateMixedTriangles(source);
        std::vector<MeshPart> parts =
            splitMesh(static_cast<int32_t>(mesh.vertexSource.size()), mesh.triangles, kMaxVertices, kMaxTriangles);
        if (source.trianglesLeftOut)
            for (MeshPart& part : parts) dropUnusedVertices(part);
        for (size_t p = 0; p < parts.size(); ++p) {
            const MeshPart& part = parts[p];
            Surface& surface = surfaces.emplace_back();
            surface.name = meshName(source.geoset, runOfGeoset, p, parts.size());
            SurfacePiece& piece = surface.pieces.emplace_back();
            piece.source = si;
            piece.vertices.reserve(part.vertices.size());
            piece.owners.reserve(part.vertices.size());
            for (int32_t v : part.vertices) {
                // Two steps back: the part's vertex names one of the separated mesh, which names
                // the geoset vertex it copies.
                piece.vertices.push_back(mesh.vertexSource[static_cast<size_t>(v)]);
                piece.owners.push_back(mesh.owners[static_cast<size_t>(v)]);
            }
            piece.triangles = part.triangles;
        }
    }
    return surfaces;
}

size_t mergeSurfaces(std::vector<Surface>& surfaces, const std::vector<GeosetFrames>& sources, size_t maxSurfaces) {
    if (surfaces.size() <= maxSurfaces) return 0;
    // Surfaces of one shader and one visibility, by the first piece's source (every piece of a
    // surface shares it: pieces are only ever packed with their like). A geoset that is never
    // hidden has no visibility list, as alike as can be.
    std::map<std::pair<std::string, std::vector<uint8_t>>, std::vector<size_t>> groups;
    for (size_t s = 0; s < surfaces.size(); ++s)
        groups[{surfaces[s].shader, sources[surfaces[s].pieces.front().source].visibility}].push_back(s);

    std::vector<uint8_t> removed(surfaces.size(), 0);
    size_t remaining = surfaces.size();
    for (auto& [key, members] : groups) {
        // First fit, in file order: each surface joins the earliest open one it fits beside.
        std::vector<size_t> open;
        for (size_t s : members) {
            if (remaining <= maxSurfaces) break;
            const size_t v = surfaces[s].vertexCount(), t = surfaces[s].triangleCount();
            bool placed = false;
            for (size_t target : open) {
                Surface& into = surfaces[target];
                // The counts include pieces already taken in. With 600, 500 and 300 vertices and a
                // limit of 999, the 500 opens a second surface (1100 is too many) and the 300
                // joins the first, making 900.
                if (into.vertexCount() + v > static_cast<size_t>(kMaxVertices) ||
                    into.triangleCount() + t > static_cast<size_t>(kMaxTriangles))
                    continue;
                for (SurfacePiece& p : surfaces[s].pieces) into.pieces.push_back(std::move(p));
                // Only marked here: erasing would shift the indices that groups and open hold.
                removed[s] = 1;
                --remaining;
                placed = true;
                break;
            }
            if (!placed) open.push_back(s);
        }
    }
    std::vector<Surface> kept;
    kept.reserve(remaining);
    for (size_t s = 0; s < surfaces.size(); ++s)
        if (!removed[s]) kept.push_back(std::move(surfaces[s]));
    const size_t merged = surfaces.size() - kept.size();
    surfaces = std::move(kept);
    return merged;
}

}  // namespace tess::md3
