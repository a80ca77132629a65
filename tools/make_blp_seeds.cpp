// Writes the fuzz seeds of fuzz/corpus/blp: small BLP1 files of each content, alpha depth and
// layout the decoder handles, made with the tests' BLP writer.
//
//   make-blp-seeds <output folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/blp_writer.h"

using namespace tess;

namespace {

// Each channel steps by its own factor and wraps at 256, so neighbouring pixels differ in colour
// and alpha alike: at x = 7 red is 7 * 37 = 259, stored as 3.
RgbaImage pattern(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 37), uint8_t(y * 23), uint8_t((x ^ y) * 11), uint8_t((x + y) * 17)});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-blp-seeds <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // This overload throws when the folder cannot be made; a folder that is already there is no
    // error.
    std::filesystem::create_directories(dir);
    struct Seed {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // All the images are encoded here, before the first file is opened. The odd sizes leave alpha
    // that does not fill whole bytes: 13 x 5 is 65 one-bit values, one more than eight bytes hold,
    // and 3 x 7 is 21 four-bit values.
    const Seed seeds[] = {
        {"palette-8-bit-alpha-mipmaps.blp", test::writeBlpPalette(pattern(8, 8), {.alphaBits = 8, .mipmaps = true})},
        {"palette-1-bit-alpha-13x5.blp", test::writeBlpPalette(pattern(13, 5), {.alphaBits = 1})},
        {"palette-4-bit-alpha-3x7.blp", test::writeBlpPalette(pattern(3, 7), {.alphaBits = 4})},
        {"palette-no-alpha-2x2.blp", test::writeBlpPalette(pattern(2, 2), {.alphaBits = 0})},
        {"jpeg-8-bit-alpha-16x8-mipmaps.blp",
         test::writeBlpJpeg(pattern(16, 8), {.alphaBits = 8, .mipmaps = true, .jpegQuality = 75})},
        {"jpeg-no-alpha-9x9.blp", test::writeBlpJpeg(pattern(9, 9), {.alphaBits = 0, .jpegQuality = 50})},
    };
    for (const Seed& s : seeds) {
        std::ofstream out(dir / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
        // A failed open also puts the stream in a failed state, so it is caught here. Files
        // written before it stay.
        if (!out) {
            std::fprintf(stderr, "make-blp-seeds: cannot write %s\n", (dir / s.name).c_str());
            return 1;
        }
    }
    return 0;
}
