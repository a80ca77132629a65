// Writes COUNT generated models into a folder for bench/batch_bench.sh: grids of a few hundred to a
// few thousand vertices on a chain of rotating bones, two sequences each, sizes varied so that the
// batch's jobs do not all finish together; or all of SIDE x SIDE vertices and sequences of LENGTH_MS.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/mdx_builder.h"

namespace {

using namespace tess::test;

// side and length 0: varied by index.
std::vector<uint8_t> model(int index, int fixedSide, int fixedLength) {
    const int side = fixedSide > 0 ? fixedSide : 10 + (index * 7) % 35;  // 100 to 1936 vertices
    const int length = fixedLength > 0 ? fixedLength : 1000 + 100 * (index % 11);
    const int bones = 1 + index % 4;
    GeosetDesc g;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            g.vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0});
            g.vertexGroups.push_back(static_cast<uint8_t>(x * bones / side));
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const auto v = static_cast<uint16_t>(y * side + x);
            const auto s = static_cast<uint16_t>(side);
            g.indices.insert(g.indices.end(), {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + s),
                                               static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + s + 1),
                                               static_cast<uint16_t>(v + s)});
        }
    std::vector<NodeDesc> nodes;
    std::vector<Vec3> pivots;
    for (int b = 0; b < bones; ++b) {
        g.matrixGroups.push_back({b});
        QuaternionTrack turn;
        for (int t = 0; t <= 1500 + length; t += 100) {
            const float a = 0.0005f * static_cast<float>(t) * static_cast<float>(b + 1);
            turn.keys.push_back({t, {0, 0, std::sin(a / 2), std::cos(a / 2)}});
        }
        nodes.push_back({.name = "Bone" + std::to_string(b), .objectId = b, .parentId = b - 1, .rotation = turn});
        pivots.push_back({static_cast<float>(b * side / bones), 0, 0});
    }
    MdxBuilder builder;
    builder.model("Grid" + std::to_string(index));
    builder.sequences({{.name = "Stand", .start = 0, .end = length}, {.name = "Walk", .start = length + 500, .end = 2 * length + 500}});
    builder.geosets({g});
    builder.bones(nodes).pivots(pivots);
    return builder.build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT [SIDE [LENGTH_MS]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes = model(i, argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : 0);
        char name[32];
        std::snprintf(name, sizeof name, "grid%05d.mdx", i);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
