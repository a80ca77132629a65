#pragma once
// Encoding decoded images as files the game and image tools read: PNG, and TGA of 32 bits with 8 of
// alpha, uncompressed, rows stored bottom-up with the origin flags saying so.
#include <cstdint>
#include <vector>

#include "image/texture_image.h"

namespace tess {

// Empty when the image cannot be encoded (no pixels, or sides beyond what the format holds).
std::vector<uint8_t> encodePng(const RgbaImage& image);
std::vector<uint8_t> encodeTga(const RgbaImage& image);

}  // namespace tess
