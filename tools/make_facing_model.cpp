// Writes a model for checking in the engine which side of a one-sided triangle is drawn:
// facing.mdx, two unshaded, one-sided squares in the plane x = 0, and Facing.blp, their texture.
// The green square's corners run counter-clockwise seen from +x (its front, by the right-hand rule,
// faces +x), the red one's clockwise. The engine's testmodel command turns a model's +x towards the
// player, so only the green square should show, on the player's right of the red one's place.
//
//   make-facing-model <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/texture_image.h"
#include "io/file_io.h"
#include "tests/support/blp_writer.h"
#include "tests/support/mdx_builder.h"

using namespace tess::test;

namespace {

// A square of side 30 at y from y0 to y0 + 30, z from -15 to 15; u is where the texture is read.
GeosetDesc square(float y0, float u, bool frontToPlusX) {
    GeosetDesc g;
    g.vertices = {{0, y0, -15}, {0, y0 + 30, -15}, {0, y0 + 30, 15}, {0, y0, 15}};
    const float nx = frontToPlusX ? 1.0f : -1.0f;
    g.normals = {{nx, 0, 0}, {nx, 0, 0}, {nx, 0, 0}, {nx, 0, 0}};
    g.uvs = {{u, 0.5f}, {u, 0.5f}, {u, 0.5f}, {u, 0.5f}};
    g.indices = frontToPlusX ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>{0, 2, 1, 0, 3, 2};
    g.vertexGroups = {0, 0, 0, 0};
    g.matrixGroups = {{0}};
    return g;
}

// 8 x 8: the left half green, the right half red.
tess::RgbaImage texture() {
    tess::RgbaImage image{8, 8, {}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.pixels.insert(image.pixels.end(), {uint8_t(x < 4 ? 0 : 255), uint8_t(x < 4 ? 255 : 0), 0, 255});
    return image;
}

std::vector<uint8_t> facingMdx() {
    constexpr uint32_t kUnshaded = 0x1;
    return MdxBuilder()
        .model("Facing")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}})
        .textures({{.path = "Facing.blp"}})
        .materials({{.layers = {{.filterMode = 0, .shadingFlags = kUnshaded, .textureId = 0}}}})
        .geosets({square(2, 0.25f, true), square(-32, 0.75f, false)})
        .bones({{.name = "Root", .objectId = 0}})
        .pivots({{0, 0, 0}})
        .build();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-facing-model <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (tess::writeWholeFile(folder + "/facing.mdx", facingMdx()) ||
        tess::writeWholeFile(folder + "/Facing.blp", writeBlpPalette(texture(), {.alphaBits = 0}))) {
        std::fprintf(stderr, "make-facing-model: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
