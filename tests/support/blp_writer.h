#pragma once
// Writes BLP1 files for the tests and the fuzz seeds: palette or JPEG content, any sides, with or
// without the smaller mipmaps.
#include <cstdint>
#include <vector>

#include "image/texture_image.h"

namespace tess::test {

struct BlpOptions {
    uint32_t alphaBits = 8;  // 0, 1, 4 or 8; with 0 the decoder makes every alpha 255
    bool mipmaps = false;    // also every smaller level down to 1 x 1, stored before mipmap 0
    int jpegQuality = 100;
};

// Palette content. The image may have at most 256 distinct colours (R, G, B); alpha is stored with
// alphaBits bits, rounded to the nearest level.
std::vector<uint8_t> writeBlpPalette(const RgbaImage& image, const BlpOptions& options = {});

// JPEG content: four channels B, G, R, A without a colour transform, the tables before the frame
// header shared by every level.
std::vector<uint8_t> writeBlpJpeg(const RgbaImage& image, const BlpOptions& options = {});

// Little-endian uint32 at a byte offset, for damaging a written file.
void putU32(std::vector<uint8_t>& file, size_t at, uint32_t value);
uint32_t getU32(const std::vector<uint8_t>& file, size_t at);

}  // namespace tess::test
