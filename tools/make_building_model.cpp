// make-building-model OUT.mdx: a large generated building in the manner of a town hall (a walled
// court with corner towers, a keep with a pyramid roof and a turning weather vane), about 2000
// units across and 1100 high, for looking at how the viewer frames large models. It names the
// sample's textures (Textures\Windmill.blp and team colour), so put it beside the sample's
// Textures folder to see it textured.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/support/mdx_builder.h"

namespace {

using namespace tess::test;

// Boxes and pyramids as one geoset each, vertices per face so that every face keeps its normal.
struct Mesh {
    GeosetDesc geoset;
    // Corners run counter-clockwise seen from outside, starting at the bottom left, to match the
    // texture corners below. The normal is taken as given, so the caller must keep it in step with
    // the winding.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        // Read before the corners are added, so the indices point at this quad's own four. They
        // are 16-bit, which limits a mesh to 65536 vertices; the walls, the largest here, have 4 *
        // 16 * 5 * 4 = 1280.
        const auto base = static_cast<uint16_t>(geoset.vertices.size());
        for (const Vec3& p : {a, b, c, d}) {
            geoset.vertices.push_back(p);
            geoset.normals.push_back(n);
            geoset.vertexGroups.push_back(0);
        }
        geoset.uvs.insert(geoset.uvs.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
        for (int i : {0, 1, 2, 0, 2, 3}) geoset.indices.push_back(static_cast<uint16_t>(base + i));
    }
    // Needs x0 < x1, y0 < y1 and z0 < z1, or the faces turn inwards. There are five faces and none
    // at z0.
    void box(float x0, float y0, float z0, float x1, float y1, float z1) {
        quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
        quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0});
        quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0});
        quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
        quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    }
    void pyramid(float x0, float y0, float x1, float y1, float z, float apex) {
        const Vec3 top{(x0 + x1) / 2, (y0 + y1) / 2, apex};
        const Vec3 c[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        const Vec3 n[4] = {{0, -0.7f, 0.7f}, {0.7f, 0, 0.7f}, {0, 0.7f, 0.7f}, {-0.7f, 0, 0.7f}};
        // The apex serves as both c and d, so the quad's second triangle has no area and only the
        // first shows. The normals lean at 45 degrees whatever the height of the apex.
        for (int k = 0; k < 4; ++k) quad(c[k], c[(k + 1) % 4], top, top, n[k]);
    }
    // A wall of crenellated blocks between two points on the ground.
    void wall(float x0, float y0, float x1, float y1, float thickness, float height) {
        const int blocks = 16;
        for (int i = 0; i < blocks; ++i) {
            const float t0 = float(i) / blocks, t1 = float(i + 1) / blocks;
            const float ax = x0 + (x1 - x0) * t0, ay = y0 + (y1 - y0) * t0, bx = x0 + (x1 - x0) * t1, by = y0 + (y1 - y0) * t1;
            // Even blocks stand 15 percent taller, which makes the battlements: 253 against 220
            // for a height of 220.
            const float h = i % 2 ? height : height * 1.15f;
            // The min and max let the end points come in either order. Thickness is added on both
            // sides, so 30 gives a wall 60 deep, and neighbouring blocks overlap by 60 along it.
            box(std::min(ax, bx) - thickness, std::min(ay, by) - thickness, 0, std::max(ax, bx) + thickness,
                std::max(ay, by) + thickness, h);
        }
    }
};

// Binds the whole mesh to one node: the single matrix group holds that node, and every vertex is
// in group 0. The mesh is a copy, so the caller's stays as it was.
GeosetDesc finish(Mesh m, uint32_t material, int32_t node) {
    m.geoset.materialId = material;
    m.geoset.matrixGroups = {{node}};
    for (auto& g : m.geoset.vertexGroups) g = 0;
    return m.geoset;
}

std::vector<uint8_t> building() {
    constexpr float kHalf = 1000, kWall = 220, kTower = 140, kTowerHeight = 420;
    Mesh walls, towers, keep, roofs, vane;
    walls.wall(-kHalf, -kHalf, kHalf, -kHalf, 30, kWall);
    walls.wall(-kHalf, kHalf, kHalf, kHalf, 30, kWall);
    walls.wall(-kHalf, -kHalf, -kHalf, kHalf, 30, kWall);
    walls.wall(kHalf, -kHalf, kHalf, kHalf, 30, kWall);
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            // Each tower reaches from 860 to 1140 out from the centre and so encloses the wall
            // ends at 1030. Its roof overhangs by 28 (140 * 1.2 = 168).
            towers.box(sx * kHalf - kTower, sy * kHalf - kTower, 0, sx * kHalf + kTower, sy * kHalf + kTower, kTowerHeight);
            roofs.pyramid(sx * kHalf - kTower * 1.2f, sy * kHalf - kTower * 1.2f, sx * kHalf + kTower * 1.2f,
                          sy * kHalf + kTower * 1.2f, kTowerHeight, kTowerHeight + 200);
        }
    keep.box(-420, -320, 0, 420, 320, 620);
    keep.box(-180, -380, 0, 180, -320, 300);  // the gatehouse
    roofs.pyramid(-470, -370, 470, 370, 620, 1000);
    // The post starts at the apex of the keep's roof, z = 1000, and is centred on the axis it
    // turns about. The arm reaches out to one side only, so the turning can be seen.
    vane.box(-6, -6, 1000, 6, 6, 1080);
    vane.box(0, -4, 1050, 90, 4, 1075);

    NodeDesc root{.name = "Root", .objectId = 0};
    NodeDesc turning{.name = "Vane", .objectId = 1, .parentId = 0};
    // One full turn about z in three seconds. The last key is the same rotation as the first with
    // its sign reversed: from the half turn, (0, 0, 0, 1) would lead back the way it came, while
    // (0, 0, 0, -1) carries on round, and the loop closes without a jump.
    turning.rotation = QuaternionTrack{.interpolation = 1,
                                       .keys = {{.time = 0, .value = {0, 0, 0, 1}},
                                                {.time = 1500, .value = {0, 0, 1, 0}},
                                                {.time = 3000, .value = {0, 0, 0, -1}}}};
    std::vector<GeosetDesc> geosets = {finish(walls, 0, 0), finish(towers, 0, 0), finish(keep, 0, 0),
                                       finish(roofs, 1, 0), finish(vane, 1, 1)};
    // Ids are positions in these lists: material 1 lays the skin over the team colour, and the
    // second pivot belongs to the vane, object 1.
    return MdxBuilder()
        .model("Hall")
        .sequences({{.name = "Stand", .start = 0, .end = 3000}, {.name = "Stand Work", .start = 4000, .end = 7000}})
        .materials({{.layers = {{.filterMode = 0, .textureId = 0}}},
                    {.layers = {{.filterMode = 0, .textureId = 1}, {.filterMode = 2, .textureId = 0}}}})
        .textures({{.replaceableId = 0, .path = "Textures\\Windmill.blp"}, {.replaceableId = 1}})
        .geosets(geosets)
        .bones({root, turning})
        .pivots({{0, 0, 0}, {0, 0, 1000}})
        .build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-building-model OUT.mdx\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = building();
    // Opening the file does not create folders, so the one named in the path must exist; otherwise
    // the stream fails and the exit code is 1.
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
