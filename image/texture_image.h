#pragma once
// Decoding of texture files (BMP of 24 and 32 bits, PNG, TGA, JPEG, BLP1, DDS) into RGBA8 pixels, shared by
// every device. A 32-bit BMP keeps its alpha channel, so transparent texels reach the pipeline.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tess {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes (R, G, B, A), first row = top of the image
};

// Largest side and pixel count decoded. A small compressed file could otherwise ask for gigabytes.
inline constexpr uint32_t kMaxTextureSide = 8192;
inline constexpr uint64_t kMaxTexturePixels = uint64_t{16} << 20;

// The decoded image, or nothing when the bytes are not an image of a known format, are damaged, or
// exceed the limits above.
std::optional<RgbaImage> decodeTextureImage(std::span<const uint8_t> fileImage);

// False for a PNG whose chunks run past the end of the file or whose image data inflates to more
// than its header's image needs; decodeTextureImage refuses those before the decoder allocates for
// them. True for anything else.
bool pngDataFitsItsFile(std::span<const uint8_t> fileImage);

// Number of levels of a full mip chain down to 1 x 1.
uint32_t mipLevelCount(uint32_t width, uint32_t height);

}  // namespace tess
