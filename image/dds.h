#pragma once
// Decoding of DDS textures (the newer models' images) into RGBA8 pixels: the BC1, BC2 and BC3 blocks
// (DXT1, DXT3, DXT5), BC4 and BC5, and uncompressed RGB(A) by channel masks, with or without the
// DX10 header extension. Only the first image (mipmap 0, the first face or slice) is decoded.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/texture_image.h"

namespace tess {

struct DdsDecoded {
    std::optional<RgbaImage> image;  // set when decoded
    std::string reason;              // one line saying why it was refused; empty when decoded
};

// "DDS " at the start: the file is meant as a DDS, whether or not decodeDds takes it.
bool looksLikeDds(std::span<const uint8_t> file);

// Mipmap 0 as RGBA8, first row at the top. The header's sizes are checked against the file and the
// sides against the limits of texture_image.h before anything is allocated. BC4 decodes to grey,
// BC5 to red and green (blue 0), as its two stored channels. Formats it does not decode (BC6H,
// BC7, signed and floating-point ones, ...) are refused with their name.
DdsDecoded decodeDds(std::span<const uint8_t> file);

}  // namespace tess
