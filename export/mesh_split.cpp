#include "export/mesh_split.h"

#include <algorithm>
#include <numeric>

namespace tess {

std::vector<MeshPart> splitMesh(int32_t vertexCount, std::span<const int32_t> triangles, int32_t maxVertices,
                                int32_t maxTriangles) {
    maxVertices = std::max(maxVertices, 3);
    maxTriangles = std::max(maxTriangles, 1);
    const size_t V = static_cast<size_t>(std::max(vertexCount, 0));
    const size_t T = triangles.size() / 3;
    std::vector<MeshPart> parts;

    if (V <= static_cast<size_t>(maxVertices) && T <= static_cast<size_t>(maxTriangles)) {
        MeshPart& part = parts.emplace_back();
        part.vertices.resize(V);
        std::iota(part.vertices.begin(), part.vertices.end(), 0);
        part.triangles.assign(triangles.begin(), triangles.begin() + static_cast<std::ptrdiff_t>(3 * T));
        return parts;
    }

    // Triangles of each vertex, compressed rows.
    std::vector<uint32_t> rowStart(V + 1, 0);
    for (size_t i = 0; i < 3 * T; ++i) ++rowStart[static_cast<size_t>(triangles[i]) + 1];
    for (size_t v = 0; v < V; ++v) rowStart[v + 1] += rowStart[v];
    std::vector<uint32_t> vertexTriangles(3 * T);
    {
        std::vector<uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (size_t i = 0; i < 3 * T; ++i) vertexTriangles[fill[static_cast<size_t>(triangles[i])]++] = static_cast<uint32_t>(i / 3);
    }

    std::vector<uint8_t> assigned(T, 0);
    std::vector<int32_t> queuedIn(T, -1);   // the part whose queue holds the triangle
    std::vector<int32_t> vertexPart(V, -1); // the part that last took the vertex
    std::vector<int32_t> localIndex(V, 0);
    std::vector<uint32_t> queue;

    // A vertex used by very many triangles is visited again by every part it lands in; past this
    // budget the rest is taken in source order, which is linear however the mesh is shaped.
    const uint64_t workBudget = 32 * (3 * static_cast<uint64_t>(T) + V) + 4096;
    uint64_t work = 0;

    size_t seed = 0, assignedCount = 0;
    int64_t carried = -1;  // the triangle that did not fit the last part starts the next one
    while (assignedCount < T) {
        const int32_t id = static_cast<int32_t>(parts.size());
        MeshPart part;
        queue.clear();
        size_t head = 0;
        auto push = [&](uint32_t t) {
            if (!assigned[t] && queuedIn[t] != id) {
                queuedIn[t] = id;
                queue.push_back(t);
            }
        };
        if (carried >= 0) push(static_cast<uint32_t>(carried));
        carried = -1;
        for (;;) {
            if (head == queue.size()) {
                while (seed < T && assigned[seed]) ++seed;
                if (seed == T) break;
                push(static_cast<uint32_t>(seed));
            }
            const uint32_t t = queue[head++];
            if (assigned[t]) continue;
            const int32_t* c = &triangles[3 * static_cast<size_t>(t)];
            int32_t need = 0;
            for (int k = 0; k < 3; ++k) {
                const bool seenEarlier = (k > 0 && c[k] == c[0]) || (k > 1 && c[k] == c[1]);
                if (!seenEarlier && vertexPart[static_cast<size_t>(c[k])] != id) ++need;
            }
            if (static_cast<int32_t>(part.vertices.size()) + need > maxVertices ||
                static_cast<int32_t>(part.triangles.size() / 3) + 1 > maxTriangles) {
                carried = t;
                break;
            }
            for (int k = 0; k < 3; ++k) {
                const size_t v = static_cast<size_t>(c[k]);
                if (vertexPart[v] != id) {
                    vertexPart[v] = id;
                    localIndex[v] = static_cast<int32_t>(part.vertices.size());
                    part.vertices.push_back(c[k]);
                }
                part.triangles.push_back(localIndex[v]);
            }
            assigned[t] = 1;
            ++assignedCount;
            if (work < workBudget) {
                for (int k = 0; k < 3; ++k) {
                    const size_t v = static_cast<size_t>(c[k]);
                    work += rowStart[v + 1] - rowStart[v];
                    for (uint32_t r = rowStart[v]; r < rowStart[v + 1]; ++r) push(vertexTriangles[r]);
                }
            }
        }
        parts.push_back(std::move(part));
    }

    // Vertices that no triangle uses are kept where a part has room; a part of its own would be a
    // surface without triangles, which draws nothing and which some readers refuse.
    size_t room = 0;
    for (size_t v = 0; v < V && room < parts.size(); ++v) {
        if (rowStart[v + 1] != rowStart[v]) continue;
        while (room < parts.size() && static_cast<int32_t>(parts[room].vertices.size()) >= maxVertices) ++room;
        if (room < parts.size()) parts[room].vertices.push_back(static_cast<int32_t>(v));
    }
    return parts;
}

void dropUnusedVertices(MeshPart& part) {
    std::vector<int32_t> renumbered(part.vertices.size(), -1);
    for (const int32_t v : part.triangles) renumbered[static_cast<size_t>(v)] = 0;
    std::vector<int32_t> kept;
    for (size_t v = 0; v < part.vertices.size(); ++v)
        if (renumbered[v] == 0) renumbered[v] = static_cast<int32_t>(kept.size()), kept.push_back(part.vertices[v]);
    for (int32_t& v : part.triangles) v = renumbered[static_cast<size_t>(v)];
    part.vertices = std::move(kept);
}

}  // namespace tess
