// Decodes arbitrary bytes as a BLP texture: a refusal must carry its reason, a decoded image must
// have the sides its header gives and stay within the texture limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/blp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    const tess::BlpDecoded d = tess::decodeBlp(file);
    if (!d.image) {
        if (d.fault == tess::BlpFault::None || d.reason.empty()) std::abort();
        return 0;
    }
    const tess::RgbaImage& image = *d.image;
    const uint64_t pixels = uint64_t{image.width} * image.height;
    if (d.fault != tess::BlpFault::None || image.width == 0 || image.height == 0 || image.width > tess::kMaxTextureSide ||
        image.height > tess::kMaxTextureSide || pixels > tess::kMaxTexturePixels || image.pixels.size() != pixels * 4)
        std::abort();
    const auto side = [&](size_t at) {
        return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
    };
    if (image.width != side(12) || image.height != side(16)) std::abort();
    return 0;
}
