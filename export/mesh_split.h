#pragma once
// Splitting one triangle mesh into parts the engine accepts: no part over a vertex limit or a
// triangle limit. Parts grow as compact patches (breadth first over shared vertices), so few
// vertices end up on seams; a vertex is repeated only in the parts whose triangles use it.
#include <cstdint>
#include <span>
#include <vector>

namespace tess {

struct MeshPart {
    std::vector<int32_t> vertices;    // the source vertex of each of the part's vertices
    std::vector<int32_t> triangles;   // three indices into `vertices` per triangle, corners in source order
};

// triangles holds three vertex indices per triangle, each below vertexCount. A mesh within both
// limits comes back as one part with every vertex in source order and every triangle in source
// order. Otherwise every triangle lands in exactly one part, and vertices that no triangle uses are
// added to parts that have room (the rest are left out: no part is made without triangles).
// maxVertices must be at least 3, maxTriangles 1.
// Linear in the mesh's size whatever its shape.
std::vector<MeshPart> splitMesh(int32_t vertexCount, std::span<const int32_t> triangles, int32_t maxVertices,
                                int32_t maxTriangles);

// Leaves out the part's vertices that none of its triangles uses (those of the triangles a hook
// left out), keeping the others in order.
void dropUnusedVertices(MeshPart& part);

}  // namespace tess
