/*
 * Turns the bytes of a BMP, PNG, TGA or JPEG image into four-channel pixels with stb_image, and
 * works out how long a mip chain is. Decoding goes from a size check through the header to the
 * full decode, and a failure at any of these gives an empty optional.
 */
#include "preview/texture_image.h"

#include <climits>
#include <cstring>

// The decoder's one implementation in the program; its own code is not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// The decoder needs its limit as a macro before the include, so the number is written twice;
// changing just one of them stops the build here.
static_assert(STBI_MAX_DIMENSIONS == tess::kMaxTextureSide);

namespace tess {

std::optional<RgbaImage> decodeTextureImage(std::span<const uint8_t> fileImage) {
    // The decoder takes its length as an int, so a larger size must be turned away before the cast
    // below.
    if (fileImage.empty() || fileImage.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(fileImage.data());
    const int length = static_cast<int>(fileImage.size());

    // Look at the header first so that nothing is allocated for an image beyond the limits.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > kMaxTextureSide ||
        static_cast<uint32_t>(h) > kMaxTextureSide || uint64_t(w) * uint64_t(h) > kMaxTexturePixels)
        return std::nullopt;

    // The final 4 forces four channels whatever the file stores, which the size below relies on:
    // 256 by 128 gives 131072 bytes.
    stbi_uc* decoded = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!decoded) return std::nullopt;
    RgbaImage image;
    image.width = static_cast<uint32_t>(w);
    image.height = static_cast<uint32_t>(h);
    const size_t size = size_t{image.width} * image.height * 4;
    image.pixels.assign(decoded, decoded + size);
    stbi_image_free(decoded);
    return image;
}

// Halves the larger side, rounding down, until it reaches 1: 256 by 64 takes eight halvings and
// gives 9 levels, 5 by 3 goes 5, 2, 1 and gives 3. Zero sides give 1.
uint32_t mipLevelCount(uint32_t width, uint32_t height) {
    uint32_t side = width > height ? width : height;
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace tess
