#pragma once
// Decoding of BLP1 textures (JPEG or palette content) into RGBA8 pixels. Only the largest mipmap is
// decoded; the smaller ones are the renderer's business.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/texture_image.h"

namespace tess {

// Why a BLP file was refused; blpFaultText says it in words.
enum class BlpFault {
    None,
    NotBlp,              // no BLP magic at all
    Blp0,                // mipmaps in separate files
    Blp2,                // the later variant
    HeaderTruncated,     // shorter than the 156-byte header
    UnknownContent,      // neither JPEG (0) nor palette (1)
    BadAlphaBits,        // not 0, 1, 4 or 8
    BadSides,            // zero, or beyond kMaxTextureSide / kMaxTexturePixels
    MipmapOutsideFile,   // mipmap 0's offset and size run past the end
    JpegHeaderPastFile,  // the shared JPEG header (or its size field) runs past the end
    PaletteTruncated,    // the 256 colours run past the end
    MipmapTooShort,      // mipmap 0 holds fewer bytes than its pixels need
    JpegBroken,          // the JPEG decoder gave up
    JpegNotFourChannels, // the JPEG does not have the four channels B, G, R, A
    JpegSizeMismatch,    // the JPEG's size is not the header's
    JpegTooShort,        // too few bytes for the JPEG's own blocks
};

struct BlpDecoded {
    std::optional<RgbaImage> image;  // set when decoded
    BlpFault fault = BlpFault::None;
    std::string reason;  // one line saying why it was refused; empty when decoded
};

// "BLP" and a version digit: the file is meant as a BLP, whether or not decodeBlp takes it.
bool looksLikeBlp(std::span<const uint8_t> file);

// Mipmap 0 of a BLP1 file as RGBA8, first row at the top. Every offset and size is checked against
// the file, and the sides against the limits of texture_image.h, before anything is allocated.
BlpDecoded decodeBlp(std::span<const uint8_t> file);

// The words for a fault, e.g. "mipmap 0 lies outside the file".
const char* blpFaultText(BlpFault fault);

}  // namespace tess
