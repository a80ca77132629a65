#pragma once
// "Replace Texture Transparent Areas": the pixels of a texture file that are not opaque enough are
// laid over a chosen colour, so that the preview shows the colour where the image is see-through.
#include <cstdint>
#include <vector>

#include "io/hresult.h"

namespace tess {

struct ReplaceColor {
    uint8_t r = 0, g = 0, b = 0;
};

// Recolours the file's bytes in place. A 32-bit bitmap without palette (any header version, either
// row order, plain or with the usual channel masks) keeps its layout; any other image with alpha
// becomes a TGA of the recoloured pixels. S_OK when processed (also for a bitmap with no pixels);
// E_FAIL, leaving the bytes as they are, for anything else (24-bit bitmaps and opaque images
// included).
HRESULT replaceTransparentAreas(std::vector<uint8_t>& bytes, ReplaceColor color);

}  // namespace tess
