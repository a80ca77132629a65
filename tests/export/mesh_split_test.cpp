#include "export/mesh_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tess::md3 {
namespace {

struct Mesh {
    int32_t vertexCount = 0;
    std::vector<int32_t> triangles;
};

// A grid of w x h quads, two triangles each.
Mesh grid(int32_t w, int32_t h) {
    Mesh m{(w + 1) * (h + 1), {}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            m.triangles.insert(m.triangles.end(), {a, b, c, b, d, c});
        }
    return m;
}

// Every triangle on its own three vertices.
Mesh soup(int32_t triangles) {
    Mesh m{3 * triangles, {}};
    for (int32_t i = 0; i < 3 * triangles; ++i) m.triangles.push_back(i);
    return m;
}

// One centre vertex shared by every triangle: the worst case for growing parts by shared vertices.
Mesh fan(int32_t triangles) {
    Mesh m{triangles + 2, {}};
    for (int32_t i = 0; i < triangles; ++i) m.triangles.insert(m.triangles.end(), {0, i + 1, i + 2});
    return m;
}

// Checks everything a split must keep, and returns how many vertex copies the seams added.
int64_t checkSplit(const Mesh& mesh, const std::vector<MeshPart>& parts, int32_t maxV, int32_t maxT,
                   const std::string& what) {
    std::multiset<std::array<int32_t, 3>> expected, got;
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        expected.insert({mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]});
    std::vector<int32_t> copies(static_cast<size_t>(mesh.vertexCount), 0);
    std::vector<uint8_t> referenced(static_cast<size_t>(mesh.vertexCount), 0);
    for (int32_t v : mesh.triangles) referenced[static_cast<size_t>(v)] = 1;
    int64_t total = 0;
    for (const MeshPart& p : parts) {
        EXPECT_FALSE(p.triangles.empty()) << what << ": a part without triangles";
        EXPECT_LE(static_cast<int32_t>(p.vertices.size()), maxV) << what;
        EXPECT_LE(static_cast<int32_t>(p.triangles.size() / 3), maxT) << what;
        std::set<int32_t> inPart(p.vertices.begin(), p.vertices.end());
        EXPECT_EQ(inPart.size(), p.vertices.size()) << what << ": a vertex twice in one part";
        std::vector<uint8_t> used(p.vertices.size(), 0);
        for (size_t t = 0; t + 2 < p.triangles.size(); t += 3) {
            std::array<int32_t, 3> tri{};
            for (size_t k = 0; k < 3; ++k) {
                const int32_t local = p.triangles[t + k];
                EXPECT_GE(local, 0);
                EXPECT_LT(local, static_cast<int32_t>(p.vertices.size()));
                used[static_cast<size_t>(local)] = 1;
                tri[k] = p.vertices[static_cast<size_t>(local)];
            }
            got.insert(tri);
        }
        for (size_t i = 0; i < p.vertices.size(); ++i) {
            ++copies[static_cast<size_t>(p.vertices[i])];
            // A copy no triangle of its part uses is only allowed for a vertex no triangle uses at all.
            if (!used[i]) {
                EXPECT_FALSE(referenced[static_cast<size_t>(p.vertices[i])])
                    << what << ": vertex " << p.vertices[i] << " copied where it is not used";
            }
        }
        total += static_cast<int64_t>(p.vertices.size());
    }
    EXPECT_EQ(got, expected) << what << ": triangles lost, added or changed";
    int64_t unusedKept = 0;
    for (int32_t v = 0; v < mesh.vertexCount; ++v) {
        if (referenced[static_cast<size_t>(v)]) {
            EXPECT_GE(copies[static_cast<size_t>(v)], 1) << what << ": vertex " << v << " lost";
        } else {
            EXPECT_LE(copies[static_cast<size_t>(v)], 1) << what << ": unused vertex " << v << " repeated";
            unusedKept += copies[static_cast<size_t>(v)];
        }
    }
    // Unused vertices fill the parts' spare room before any is left out.
    int64_t room = 0;
    for (const MeshPart& p : parts) room += maxV - static_cast<int64_t>(p.vertices.size());
    const int64_t unused = std::count(referenced.begin(), referenced.end(), uint8_t{0});
    EXPECT_TRUE(unusedKept == unused || room == 0) << what;
    return total - unusedKept - (mesh.vertexCount - unused);
}

TEST(SplitMesh, AMeshWithinTheLimitsStaysAsItIs) {
    const Mesh m = grid(10, 10);
    const auto parts = splitMesh(m.vertexCount + 5, m.triangles, 999, 1999);  // five unused vertices at the end
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].triangles, m.triangles);
    ASSERT_EQ(parts[0].vertices.size(), static_cast<size_t>(m.vertexCount + 5));
    for (size_t i = 0; i < parts[0].vertices.size(); ++i) EXPECT_EQ(parts[0].vertices[i], static_cast<int32_t>(i));
}

TEST(SplitMesh, KeepsEveryTriangleAndVertexWithinBothLimits) {
    struct Case {
        const char* what;
        Mesh mesh;
        int32_t extraVertices;  // unused vertices after the mesh's own
        size_t minimumParts;
    };
    Mesh degenerate = grid(40, 40);
    degenerate.triangles.insert(degenerate.triangles.end(), {5, 5, 6, 7, 7, 7});
    const Case cases[] = {
        {"grid over the vertex limit", grid(60, 60), 0, 4},      // 3721 vertices, 7200 triangles
        {"grid just over 999 vertices", grid(31, 31), 0, 2},     // 1024 vertices, 1922 triangles
        {"strip over the triangle limit", grid(1000, 1), 0, 2},  // 2002 vertices, 2000 triangles
        {"triangle soup", soup(3000), 0, 10},
        {"fan around one vertex", fan(5000), 0, 3},
        {"degenerate triangles", degenerate, 0, 2},
        {"unused vertices, all fitting", grid(40, 40), 150, 2},
        {"unused vertices, more than fit", grid(40, 40), 1500, 2},
    };
    for (const Case& c : cases) {
        Mesh m = c.mesh;
        m.vertexCount += c.extraVertices;
        const auto parts = splitMesh(m.vertexCount, m.triangles, 999, 1999);
        EXPECT_GE(parts.size(), c.minimumParts) << c.what;
        checkSplit(m, parts, 999, 1999, c.what);
    }
}

// Parts grow as patches: cutting a large grid into strips of 999 vertices would repeat about one
// row per part, growing by shared vertices repeats no more than a patch's boundary.
TEST(SplitMesh, SeamsStaySmallOnAConnectedMesh) {
    const Mesh m = grid(150, 150);  // 22801 vertices, 45000 triangles
    const auto parts = splitMesh(m.vertexCount, m.triangles, 999, 1999);
    const int64_t added = checkSplit(m, parts, 999, 1999, "grid 150 x 150");
    EXPECT_LE(parts.size(), 30u);
    EXPECT_LT(added, m.vertexCount / 4) << parts.size() << " parts";
}

}  // namespace
}  // namespace tess::md3
