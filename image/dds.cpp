/*
 * Turns the first image of a DDS file into RGBA8 pixels, or gives a one-line reason for refusing
 * it. decodeDds drives everything: it checks the header's length, has formatOf reduce the several
 * ways of naming a pixel format to one Format, checks the sides and the data size, and only then
 * allocates and decodes. The helpers below it index the file without bounds checks, so they rely
 * on those checks having run first. Decoding takes one of two paths, per-pixel channel masks or 4
 * x 4 compressed blocks. No state is kept between calls.
 */
#include "image/dds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include <squish.h>

namespace tess {

namespace {

// The container: "DDS ", a 124-byte header (its pixel format at byte 76), then either the data or a
// 20-byte extension whose first field names the format by its DXGI number.
constexpr size_t kHeaderEnd = 128;
// The end of the header when the 20-byte extension is present: 128 + 20.
constexpr size_t kExtensionEnd = 148;
constexpr size_t kHeightAt = 12, kWidthAt = 16;
constexpr size_t kFormatFlagsAt = 80, kFourCcAt = 84, kBitCountAt = 88, kMasksAt = 92;

// Bits of the pixel format's flags field. More than one may be set, so the order in which formatOf
// tests them decides the outcome.
constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCc = 0x4, kRgb = 0x40, kLuminance = 0x20000;

enum class Layout { Bc1, Bc2, Bc3, Bc4, Bc5, Masks, Refused };

// What the rest of the decoder needs to know about a pixel format. A default-constructed one is a
// refusal, so a format counts as supported only once a layout has been set.
struct Format {
    Layout layout = Layout::Refused;
    std::string name;  // for a refusal
    // Masks: the bits per pixel and the channel masks (red, green, blue, alpha); a zero mask gives
    // 0 for a colour and 255 for alpha, and luminance copies red into green and blue.
    uint32_t bits = 0;
    std::array<uint32_t, 4> masks{};
    bool luminance = false;
};

// Reads a little-endian number whatever the host's byte order. The caller must make sure that at +
// 4 bytes exist.
uint32_t u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

DdsDecoded refuse(std::string reason) {
    DdsDecoded d;
    d.reason = std::move(reason);
    return d;
}

Format masks(uint32_t bits, std::array<uint32_t, 4> m, bool luminance = false) {
    Format f;
    f.layout = Layout::Masks;
    f.bits = bits;
    f.masks = m;
    f.luminance = luminance;
    return f;
}

Format refused(std::string name) {
    Format f;
    f.name = std::move(name);
    return f;
}

Format block(Layout layout) {
    Format f;
    f.layout = layout;
    return f;
}

// Variants that differ only in being typeless, plain or sRGB share a case, and sRGB values are
// passed on without conversion. The last group of 32-bit formats has an alpha mask of 0, so its
// fourth byte is ignored and the pixels come out opaque.
Format fromDxgi(uint32_t dxgi) {
    switch (dxgi) {
        case 70: case 71: case 72: return block(Layout::Bc1);
        case 73: case 74: case 75: return block(Layout::Bc2);
        case 76: case 77: case 78: return block(Layout::Bc3);
        case 79: case 80: return block(Layout::Bc4);
        case 82: case 83: return block(Layout::Bc5);
        case 27: case 28: case 29: return masks(32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u});
        case 87: case 90: case 91: return masks(32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
        case 88: case 92: case 93: return masks(32, {0xFF0000, 0xFF00, 0xFF, 0});
        case 81: return refused("BC4 (signed)");
        case 84: return refused("BC5 (signed)");
        case 94: case 95: case 96: return refused("BC6H");
        case 97: case 98: case 99: return refused("BC7");
        default: return refused("DXGI_FORMAT number " + std::to_string(dxgi));
    }
}

// A code that is not printable text is named by its value, so the bytes 113, 0, 0, 0 give "number
// 113" instead of control characters in the message.
Format fromFourCc(std::span<const uint8_t> file) {
    const std::string_view code(reinterpret_cast<const char*>(file.data() + kFourCcAt), 4);
    if (code == "DXT1") return block(Layout::Bc1);
    if (code == "DXT2" || code == "DXT3") return block(Layout::Bc2);
    if (code == "DXT4" || code == "DXT5") return block(Layout::Bc3);
    if (code == "ATI1" || code == "BC4U") return block(Layout::Bc4);
    if (code == "ATI2" || code == "BC5U") return block(Layout::Bc5);
    if (code == "BC4S") return refused("BC4 (signed)");
    if (code == "BC5S") return refused("BC5 (signed)");
    const bool printable = std::all_of(code.begin(), code.end(), [](char c) { return c >= 32 && c < 127; });
    if (printable) return refused("'" + std::string(code) + "'");
    return refused("number " + std::to_string(u32(file, kFourCcAt)));
}

// The format the header describes; the DX10 extension must lie within the file.
Format formatOf(std::span<const uint8_t> file) {
    const uint32_t flags = u32(file, kFormatFlagsAt);
    // A four-character code takes precedence: the bit count and masks are not looked at when this
    // flag is set.
    if (flags & kFourCc) {
        if (std::memcmp(file.data() + kFourCcAt, "DX10", 4) == 0) return fromDxgi(u32(file, kHeaderEnd));
        return fromFourCc(file);
    }
    const uint32_t bits = u32(file, kBitCountAt);
    std::array<uint32_t, 4> m{};
    for (size_t c = 0; c < 4; ++c) m[c] = u32(file, kMasksAt + 4 * c);
    // The alpha mask counts only when a flag vouches for it. Cleared, it makes channel() return
    // 255, so leftover bits in an unused field cannot turn the image transparent.
    if (!(flags & (kAlphaPixels | kAlphaOnly))) m[3] = 0;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refused("of " + std::to_string(bits) + "-bit uncompressed pixels");
    if (flags & kLuminance) return masks(bits, {m[0], 0, 0, m[3]}, true);
    if (flags & kRgb) return masks(bits, m);
    // Alpha-only images come out black, with the stored values as their alpha.
    if (flags & kAlphaOnly) return masks(bits, {0, 0, 0, m[3]});
    return refused("with flags " + std::to_string(flags));
}

// A channel's bits scaled to 0..255.
uint8_t channel(uint32_t pixel, uint32_t mask, uint8_t absent) {
    if (mask == 0) return absent;
    const uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
    const uint64_t top = mask >> shift;
    // Adding half the divisor rounds to nearest. With the 5-bit mask 0xF800, shift is 11 and top
    // is 31, so a stored 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives exactly 255. The 64-bit
    // arithmetic keeps a mask of up to 32 bits from overflowing the product.
    return static_cast<uint8_t>((uint64_t{(pixel & mask) >> shift} * 255 + top / 2) / top);
}

// Expects image.pixels to be sized already and data to hold every pixel, rows following each other
// without padding.
void decodeMasks(std::span<const uint8_t> data, const Format& f, RgbaImage& image) {
    const size_t bytes = f.bits / 8;
    for (size_t p = 0; p < size_t{image.width} * image.height; ++p) {
        uint32_t pixel = 0;
        // Assembles the pixel lowest byte first, so the masks apply alike to 1, 2, 3 and 4 bytes
        // per pixel.
        for (size_t k = 0; k < bytes; ++k) pixel |= uint32_t{data[p * bytes + k]} << (8 * k);
        uint8_t* out = &image.pixels[p * 4];
        out[0] = channel(pixel, f.masks[0], 0);
        out[1] = f.luminance ? out[0] : channel(pixel, f.masks[1], 0);
        out[2] = f.luminance ? out[0] : channel(pixel, f.masks[2], 0);
        out[3] = channel(pixel, f.masks[3], 255);
    }
}

size_t blockBytes(Layout layout) { return layout == Layout::Bc1 || layout == Layout::Bc4 ? 8 : 16; }

// One 4 x 4 block as 16 RGBA pixels. The library decodes the BC1 to BC3 blocks; a BC4 block is the
// alpha half of a BC3 block, so each of its channels is decoded as that alpha.
void decodeBlock(const uint8_t* block, Layout layout, uint8_t (&rgba)[64]) {
    if (layout == Layout::Bc1 || layout == Layout::Bc2 || layout == Layout::Bc3) {
        const int flags = layout == Layout::Bc1 ? squish::kDxt1 : layout == Layout::Bc2 ? squish::kDxt3 : squish::kDxt5;
        squish::Decompress(rgba, block, flags);
        return;
    }
    const auto single = [](const uint8_t* eight, uint8_t (&out)[16]) {
        // The colour half stays zero; its decoded result is discarded, as only each pixel's fourth
        // byte is kept.
        uint8_t bc3[16] = {};
        std::memcpy(bc3, eight, 8);
        uint8_t decoded[64];
        squish::Decompress(decoded, bc3, squish::kDxt5);
        for (size_t i = 0; i < 16; ++i) out[i] = decoded[4 * i + 3];
    };
    uint8_t red[16], green[16] = {};
    single(block, red);
    if (layout == Layout::Bc5) single(block + 8, green);
    for (size_t i = 0; i < 16; ++i) {
        rgba[4 * i] = red[i];
        rgba[4 * i + 1] = layout == Layout::Bc5 ? green[i] : red[i];
        rgba[4 * i + 2] = layout == Layout::Bc5 ? 0 : red[i];
        rgba[4 * i + 3] = 255;
    }
}

void decodeBlocks(std::span<const uint8_t> data, Layout layout, RgbaImage& image) {
    // Partial blocks at the right and bottom edges are stored whole, hence the rounding up: a 5 x
    // 5 image has 2 x 2 blocks.
    const size_t across = (size_t{image.width} + 3) / 4, down = (size_t{image.height} + 3) / 4;
    const size_t size = blockBytes(layout);
    for (size_t by = 0; by < down; ++by)
        for (size_t bx = 0; bx < across; ++bx) {
            uint8_t rgba[64];
            decodeBlock(data.data() + (by * across + bx) * size, layout, rgba);
            // The extra conditions drop the part of an edge block outside the image; without them
            // the copy would spill into the next row or past the buffer. In a 5 x 5 image the last
            // block contributes a single pixel.
            for (size_t y = 0; y < 4 && by * 4 + y < image.height; ++y)
                for (size_t x = 0; x < 4 && bx * 4 + x < image.width; ++x)
                    std::memcpy(&image.pixels[((by * 4 + y) * image.width + bx * 4 + x) * 4], &rgba[(y * 4 + x) * 4], 4);
        }
}

}  // namespace

bool looksLikeDds(std::span<const uint8_t> file) { return file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0; }

DdsDecoded decodeDds(std::span<const uint8_t> file) {
    if (!looksLikeDds(file)) return refuse("not a DDS file (it does not start with DDS)");
    if (file.size() < kHeaderEnd) return refuse("the file ends within the DDS header");
    // Must agree with the DX10 test in formatOf, which reads the extension's first field
    // unchecked. That is why the length check below comes before the call.
    const bool extended = (u32(file, kFormatFlagsAt) & kFourCc) && std::memcmp(file.data() + kFourCcAt, "DX10", 4) == 0;
    if (extended && file.size() < kExtensionEnd) return refuse("the file ends within the DDS header's DX10 extension");
    const Format format = formatOf(file);
    if (format.layout == Layout::Refused) return refuse("the pixel format " + format.name + " is not supported");

    const uint32_t width = u32(file, kWidthAt), height = u32(file, kHeightAt);
    const uint64_t pixels = uint64_t{width} * height;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide || pixels > kMaxTexturePixels)
        return refuse("zero or huge sides (" + std::to_string(width) + " x " + std::to_string(height) + ")");

    // Computed after the sides are limited, so width + 3 cannot wrap. A 5 x 5 image needs 2 * 2 *
    // 8 = 32 bytes as BC1 and 64 as BC3.
    const uint64_t need = format.layout == Layout::Masks
                              ? pixels * (format.bits / 8)
                              : uint64_t{(width + 3) / 4} * ((height + 3) / 4) * blockBytes(format.layout);
    const size_t dataAt = extended ? kExtensionEnd : kHeaderEnd;
    // The subtraction cannot go below zero, since the file was already found to reach dataAt.
    if (file.size() - dataAt < need)
        return refuse("mipmap 0 needs " + std::to_string(need) + " bytes, the file holds " +
                      std::to_string(file.size() - dataAt) + " after its header");
    // Cut to exactly the first image; whatever follows it, such as smaller mipmaps, is ignored.
    const std::span<const uint8_t> data = file.subspan(dataAt, static_cast<size_t>(need));

    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(pixels) * 4);
    if (format.layout == Layout::Masks)
        decodeMasks(data, format, image);
    else
        decodeBlocks(data, format.layout, image);
    DdsDecoded decoded;
    decoded.image = std::move(image);
    return decoded;
}

}  // namespace tess
