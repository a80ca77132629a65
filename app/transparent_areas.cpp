#include "app/transparent_areas.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/image_write.h"
#include "image/texture_image.h"

namespace tess {

namespace {

constexpr size_t kBitmapHeadersSize = 54;  // file header (14) + information header (40)
constexpr size_t kWidthOffset = 18;
constexpr size_t kHeightOffset = 22;
constexpr size_t kBitsPerPixelOffset = 28;
constexpr size_t kCompressionOffset = 30;
constexpr size_t kMasksOffset = 54;  // red, green, blue, alpha masks after the 40-byte header
constexpr uint32_t kPlain = 0, kBitFields = 3, kAlphaBitFields = 6;

uint32_t readU32(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t{bytes[offset]} | (uint32_t{bytes[offset + 1]} << 8) | (uint32_t{bytes[offset + 2]} << 16) |
           (uint32_t{bytes[offset + 3]} << 24);
}
int32_t readInt32(const std::vector<uint8_t>& bytes, size_t offset) { return static_cast<int32_t>(readU32(bytes, offset)); }
uint32_t readU16(const std::vector<uint8_t>& bytes, size_t offset) {
    return uint32_t{bytes[offset]} | (uint32_t{bytes[offset + 1]} << 8);
}

// Pixel counts beyond which four bytes a pixel would not fit 64 bits (no file is that large).
constexpr int64_t kMaxPixelCount = (INT64_MAX - 1024) / 4;

// The pixel laid over the colour c with its own alpha; the two terms are scaled separately and the
// sum truncated, which is why 131 over 131 with alpha 1 gives 130.
uint8_t blendOver(uint32_t c, uint32_t x, uint32_t a) {
    constexpr double k = 0.00392156862745098;
    const double value = static_cast<double>(c * (255 - a)) * k + static_cast<double>(x * a) * k;
    const auto truncated = static_cast<uint32_t>(value);
    return static_cast<uint8_t>(truncated > 255 ? 255 : truncated);
}

// The rule itself, on pixels whose channels lie at these offsets of every four bytes.
void recolour(uint8_t* pixel, const uint8_t* end, ReplaceColor color, int red, int blue) {
    for (; pixel < end; pixel += 4) {
        const uint32_t b = pixel[blue], g = pixel[1], r = pixel[red], a = pixel[3];
        if (a >= 250 || r > 230 || g > 230 || b > 230) continue;
        pixel[blue] = blendOver(color.b, b, a);
        pixel[1] = blendOver(color.g, g, a);
        pixel[red] = blendOver(color.r, r, a);
        pixel[3] = 255;
    }
}

// The layout the option was first made for: 54 bytes of headers, then exactly width x height
// four-byte pixels. False, leaving them alone, when the bytes do not have it.
bool replaceInClassicBitmap(std::vector<uint8_t>& bytes, ReplaceColor color) {
    const int64_t width = readInt32(bytes, kWidthOffset);
    const int64_t height = readInt32(bytes, kHeightOffset);
    // The product of two 32-bit sizes is exact in 64 bits; four times it may not be, and no file
    // is that large anyway.
    const int64_t pixels = width * height;
    if (pixels > kMaxPixelCount || pixels < -kMaxPixelCount) return false;
    const int64_t expected = int64_t{kBitmapHeadersSize} + 4 * pixels;
    if (expected != static_cast<int64_t>(bytes.size())) return false;
    // The size alone lets through 24-bit bitmaps one to three pixels wide, whose padded rows come to
    // four bytes a pixel; recolouring those would scramble them.
    if (readU16(bytes, kBitsPerPixelOffset) != 32) return false;
    if (width <= 0 || height <= 0) return true;
    recolour(bytes.data() + kBitmapHeadersSize, bytes.data() + bytes.size(), color, 2, 0);
    return true;
}

// Whether a bitmap with masks keeps its channels where a plain 32-bit one does.
bool hasUsualMasks(const std::vector<uint8_t>& bytes, uint32_t headerSize, uint32_t compression) {
    const bool alphaMask = headerSize >= 56 || compression == kAlphaBitFields;
    const size_t needed = kMasksOffset + (alphaMask ? 16 : 12);
    if (bytes.size() < needed) return false;
    if (readU32(bytes, kMasksOffset) != 0x00FF0000u || readU32(bytes, kMasksOffset + 4) != 0x0000FF00u ||
        readU32(bytes, kMasksOffset + 8) != 0x000000FFu)
        return false;
    // Without an alpha mask the fourth byte means nothing, and nothing is transparent.
    return alphaMask && readU32(bytes, kMasksOffset + 12) == 0xFF000000u;
}

// Any other 32-bit bitmap without palette: headers of 40 to 124 bytes, top-down or bottom-up rows,
// the pixels where the file header says. False when the bytes are none of those.
bool replaceInBitmap(std::vector<uint8_t>& bytes, ReplaceColor color) {
    if (bytes.size() < kMasksOffset || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t pixelsAt = readU32(bytes, 10);
    const uint32_t headerSize = readU32(bytes, 14);
    if (headerSize < 40 || headerSize > 124 || readU16(bytes, kBitsPerPixelOffset) != 32) return false;
    const uint32_t compression = readU32(bytes, kCompressionOffset);
    if (compression != kPlain && !((compression == kBitFields || compression == kAlphaBitFields) &&
                                   hasUsualMasks(bytes, headerSize, compression)))
        return false;
    const int64_t width = readInt32(bytes, kWidthOffset);
    const int64_t rows = std::abs(int64_t{readInt32(bytes, kHeightOffset)});
    if (width < 0 || width * rows > kMaxPixelCount) return false;
    const int64_t pixelBytes = 4 * width * rows;
    if (pixelsAt < 14 + headerSize || int64_t{pixelsAt} + pixelBytes > static_cast<int64_t>(bytes.size()))
        return false;
    uint8_t* first = bytes.data() + pixelsAt;
    recolour(first, first + pixelBytes, color, 2, 0);
    return true;
}

// Any decodable image with some alpha below opaque, rewritten as a TGA of the recoloured pixels;
// false, leaving the bytes alone, for anything else.
bool replaceInDecodedImage(std::vector<uint8_t>& bytes, ReplaceColor color) {
    std::optional<RgbaImage> image = decodeTextureImage(bytes);
    if (!image) return false;
    bool seeThrough = false;
    for (size_t i = 3; i < image->pixels.size() && !seeThrough; i += 4) seeThrough = image->pixels[i] < 255;
    if (!seeThrough) return false;
    recolour(image->pixels.data(), image->pixels.data() + image->pixels.size(), color, 0, 2);
    std::vector<uint8_t> encoded = encodeTga(*image);
    if (encoded.empty()) return false;
    bytes = std::move(encoded);
    return true;
}

}  // namespace

HRESULT replaceTransparentAreas(std::vector<uint8_t>& bytes, ReplaceColor color) {
    // Too short to hold the sizes and the depth: nothing to read them from.
    if (bytes.size() < kBitsPerPixelOffset + 2) return E_FAIL;
    if (replaceInClassicBitmap(bytes, color) || replaceInBitmap(bytes, color)) return S_OK;
    // A bitmap that is not 32-bit (24-bit ones with their padded rows) is left alone.
    if (bytes[0] == 'B' && bytes[1] == 'M') return E_FAIL;
    return replaceInDecodedImage(bytes, color) ? S_OK : E_FAIL;
}

}  // namespace tess
