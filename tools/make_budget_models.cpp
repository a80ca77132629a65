// Writes large generated models (MDX) at the edges of a player's engine, for
// tools/engine/budget_models.sh: each is converted with --game-ready --sequences all, checked, and
// asked of the real engine.
//
//   make-budget-models <output folder>
//
//   long.mdx       one-minute Birth and Decay beside short sequences (the frame budget)
//   surface.mdx    a 999-vertex geoset over two minutes (opengl2's zone per surface)
//   building.mdx   2,400 units wide, 40 small geosets of one material (the scale, surfaces)
//   heavy.mdx      24 geosets of 999 vertices over 90 seconds (the hunk share)
//   particles.mdx  no geoset at all (refused: nothing to draw)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/mdx_builder.h"

using namespace tess::test;

namespace {

// A strip of n vertices over width units in x at height z, on bone 0.
GeosetDesc strip(int32_t n, float width, float z) {
    GeosetDesc g;
    for (int32_t v = 0; v < n; ++v) {
        g.vertices.push_back({width * static_cast<float>(v) / static_cast<float>(n - 1), static_cast<float>(v % 2) * 8, z});
        g.normals.push_back({0, 0, 1});
        g.uvs.push_back({static_cast<float>(v % 2), static_cast<float>(v) / static_cast<float>(n)});
        g.vertexGroups.push_back(0);
    }
    for (int32_t t = 0; t + 2 < n; ++t)
        g.indices.insert(g.indices.end(), {static_cast<uint16_t>(t), static_cast<uint16_t>(t + 1), static_cast<uint16_t>(t + 2)});
    g.matrixGroups = {{0}};
    return g;
}

std::vector<uint8_t> model(const std::string& name, const std::vector<GeosetDesc>& geosets,
                           const std::vector<SequenceDesc>& sequences) {
    int32_t last = 1;
    for (const SequenceDesc& s : sequences) last = std::max(last, s.end);
    // The root rises and turns through the whole timeline, so that every frame differs.
    const VectorTrack rise{.keys = {{0, {0, 0, 0}}, {last, {0, 0, 40}}}};
    const QuaternionTrack turn{.keys = {{0, {0, 0, 0, 1}}, {last, {0, 0, 0.7071f, 0.7071f}}}};
    return MdxBuilder()
        .model(name)
        .sequences(sequences)
        .geosets(geosets)
        .bones({{.name = "Root", .objectId = 0, .translation = rise, .rotation = turn}})
        .pivots({{0, 0, 0}})
        .build();
}

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-budget-models <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<SequenceDesc> unit = {{.name = "Birth", .start = 0, .end = 60000},
                                            {.name = "Stand", .start = 61000, .end = 63000},
                                            {.name = "Walk", .start = 64000, .end = 65000},
                                            {.name = "Decay", .start = 66000, .end = 126000, .nonLooping = 1}};
    std::vector<GeosetDesc> parts;
    for (int i = 0; i < 40; ++i) parts.push_back(strip(12, 2400, static_cast<float>(i) * 10));
    std::vector<GeosetDesc> heavy;
    for (int i = 0; i < 24; ++i) heavy.push_back(strip(999, 100, static_cast<float>(i)));
    const bool ok = write(dir / "long.mdx", model("Long", {strip(300, 60, 0), strip(200, 40, 20)}, unit)) &&
                    write(dir / "surface.mdx", model("Surface", {strip(999, 80, 0)}, {{.name = "Long", .start = 0, .end = 120000}})) &&
                    write(dir / "building.mdx", model("Building", parts, unit)) &&
                    write(dir / "heavy.mdx", model("Heavy", heavy, {{.name = "Work", .start = 0, .end = 90000}})) &&
                    write(dir / "particles.mdx", model("Particles", {}, unit));
    return ok ? 0 : 1;
}
