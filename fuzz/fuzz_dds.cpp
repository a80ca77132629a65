// Decodes arbitrary bytes as a DDS texture: a refusal must carry its reason, a decoded image must
// have the sides its header gives and stay within the texture limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tess::DdsDecoded d = tess::decodeDds(std::span<const uint8_t>(data, size));
    if (!d.image) {
        if (d.reason.empty()) std::abort();
        return 0;
    }
    const tess::RgbaImage& image = *d.image;
    const uint64_t pixels = uint64_t{image.width} * image.height;
    if (!d.reason.empty() || image.width == 0 || image.height == 0 || image.width > tess::kMaxTextureSide ||
        image.height > tess::kMaxTextureSide || pixels > tess::kMaxTexturePixels || image.pixels.size() != pixels * 4)
        std::abort();
    const auto side = [&](size_t at) {
        return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
    };
    if (image.width != side(16) || image.height != side(12)) std::abort();
    return 0;
}
