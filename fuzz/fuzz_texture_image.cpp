// Decodes arbitrary bytes as a texture file, as the preview does with whatever file the user picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = tess::decodeTextureImage(std::span<const uint8_t>(data, size));
    if (image) {
        const uint64_t pixels = uint64_t{image->width} * image->height;
        if (image->width == 0 || image->height == 0 || image->width > tess::kMaxTextureSide ||
            image->height > tess::kMaxTextureSide || pixels > tess::kMaxTexturePixels ||
            image->pixels.size() != pixels * 4)
            std::abort();
    }
    return 0;
}
