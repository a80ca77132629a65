// Decoding DDS textures: each block format against a small image the test encodes, the
// uncompressed layouts by their masks, and the files that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <squish.h>

#include "image/dds.h"
#include "image/texture_image.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

using test::ByteWriter;

// A DDS header; dxgi != 0 adds the DX10 extension naming that format.
struct Header {
    uint32_t width = 0, height = 0;
    std::string fourCc;  // empty: uncompressed, by the masks
    uint32_t dxgi = 0;
    uint32_t flags = 0;  // pixel format flags of an uncompressed image
    uint32_t bits = 0;
    uint32_t masks[4] = {};
};

std::vector<uint8_t> dds(const Header& h, const std::vector<uint8_t>& data) {
    ByteWriter w;
    w.tag("DDS ").u32(124).u32(0x1007).u32(h.height).u32(h.width).u32(0).u32(0).u32(1).zeros(44);
    const bool compressed = !h.fourCc.empty() || h.dxgi != 0;
    w.u32(32).u32(compressed ? 0x4 : h.flags);
    w.tag(h.dxgi != 0 ? "DX10" : compressed ? h.fourCc : std::string(4, '\0'));
    w.u32(h.bits);
    for (uint32_t m : h.masks) w.u32(m);
    w.u32(0x1000).zeros(16);
    if (h.dxgi != 0) w.u32(h.dxgi).u32(3).u32(0).u32(1).u32(0);
    w.bytes(data);
    return w.take();
}

// Channels that differ from one another (a swap shows), the colours of each block on one line as
// the colour blocks need, alpha and green varying independently for the alpha and BC5 blocks.
RgbaImage pattern(uint32_t width, uint32_t height) {
    RgbaImage image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int t = int((x + y) * 255 / (width + height));
            for (int v : {t, 255 - t, 200, int(y * 255 / height)}) image.pixels.push_back(uint8_t(v));
        }
    return image;
}

std::vector<uint8_t> compress(const RgbaImage& image, int flags) {
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(int(image.width), int(image.height), flags)));
    squish::CompressImage(image.pixels.data(), int(image.width), int(image.height), blocks.data(), flags);
    return blocks;
}

// The largest difference of channel c between the two images.
int maxDifference(const RgbaImage& a, const RgbaImage& b, size_t c) {
    int worst = 0;
    for (size_t i = c; i < a.pixels.size(); i += 4) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

TEST(Dds, BlockFormatsDecodeTheImageTheyEncode) {
    struct Case {
        const char* name;
        int flags;
        std::string fourCc;
        uint32_t dxgi;
        bool alpha;  // the image has alpha (BC1's is one bit: these are opaque)
    };
    const Case cases[] = {
        {"DXT1", squish::kDxt1, "DXT1", 0, false}, {"DXT3", squish::kDxt3, "DXT3", 0, true},
        {"DXT5", squish::kDxt5, "DXT5", 0, true},  {"BC1 in DX10", squish::kDxt1, "", 71, false},
        {"BC3 in DX10", squish::kDxt5, "", 77, true},
    };
    for (const Case& c : cases)
        for (auto [w, h] : {std::pair{8u, 8u}, {13u, 6u}, {1u, 1u}, {4u, 9u}}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            RgbaImage image = pattern(w, h);
            if (!c.alpha)  // BC1 would cut alpha below half to transparent black
                for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
            const DdsDecoded d = decodeDds(dds({.width = w, .height = h, .fourCc = c.fourCc, .dxgi = c.dxgi}, compress(image, c.flags)));
            ASSERT_TRUE(d.image) << d.reason;
            ASSERT_EQ(d.image->width, w);
            ASSERT_EQ(d.image->height, h);
            // Block for block what the library decodes, and near the image (channels in their places).
            std::vector<uint8_t> reference(size_t(w) * h * 4);
            squish::DecompressImage(reference.data(), int(w), int(h), compress(image, c.flags).data(), c.flags);
            EXPECT_EQ(d.image->pixels, reference);
            for (size_t ch = 0; ch < 3; ++ch) EXPECT_LE(maxDifference(*d.image, image, ch), 24) << "channel " << ch;
            EXPECT_LE(maxDifference(*d.image, image, 3), 20);
        }
}

// The library writes BC4 and BC5 blocks but decodes only BC1 to BC3; ours decodes them as the
// alpha half of a BC3 block. Grey for BC4, red and green for BC5.
TEST(Dds, SingleAndTwoChannelBlocksDecodeTheirChannels) {
    const RgbaImage image = pattern(10, 7);
    for (auto [fourCc, dxgi] : {std::pair{"ATI1", 0u}, {"", 80u}}) {
        SCOPED_TRACE(std::string(fourCc) + std::to_string(dxgi));
        const DdsDecoded d = decodeDds(dds({.width = 10, .height = 7, .fourCc = fourCc, .dxgi = dxgi}, compress(image, squish::kBc4)));
        ASSERT_TRUE(d.image) << d.reason;
        EXPECT_LE(maxDifference(*d.image, image, 0), 8);
        for (size_t i = 0; i < d.image->pixels.size(); i += 4) {
            EXPECT_EQ(d.image->pixels[i + 1], d.image->pixels[i]);
            EXPECT_EQ(d.image->pixels[i + 3], 255);
        }
    }
    const DdsDecoded d = decodeDds(dds({.width = 10, .height = 7, .fourCc = "ATI2"}, compress(image, squish::kBc5)));
    ASSERT_TRUE(d.image) << d.reason;
    EXPECT_LE(maxDifference(*d.image, image, 0), 8);
    EXPECT_LE(maxDifference(*d.image, image, 1), 8);
    EXPECT_EQ(d.image->pixels[2], 0);
}

TEST(Dds, UncompressedPixelsFollowTheirMasks) {
    // Two pixels: opaque orange, half-transparent blue.
    struct Case {
        const char* name;
        Header header;
        std::vector<uint8_t> data;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"A8R8G8B8", {.flags = 0x41, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
         {0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80}, {255, 128, 0, 255, 0, 0, 255, 128}},
        {"X8R8G8B8: no alpha flag", {.flags = 0x40, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
         {0x00, 0x80, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x80}, {255, 128, 0, 255, 0, 0, 255, 255}},
        {"R8G8B8", {.flags = 0x40, .bits = 24, .masks = {0xFF0000, 0xFF00, 0xFF, 0}},
         {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}, {255, 128, 0, 255, 0, 0, 255, 255}},
        {"R5G6B5", {.flags = 0x40, .bits = 16, .masks = {0xF800, 0x7E0, 0x1F, 0}},
         {0x00, 0xFC, 0x1F, 0x00}, {255, 130, 0, 255, 0, 0, 255, 255}},
        {"L8", {.flags = 0x20000, .bits = 8, .masks = {0xFF, 0, 0, 0}}, {0x40, 0xFF}, {64, 64, 64, 255, 255, 255, 255, 255}},
        {"R8G8B8A8 in DX10", {.dxgi = 28}, {255, 128, 0, 255, 0, 0, 255, 128}, {255, 128, 0, 255, 0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header h = c.header;
        h.width = 2;
        h.height = 1;
        const DdsDecoded d = decodeDds(dds(h, c.data));
        ASSERT_TRUE(d.image) << d.reason;
        EXPECT_EQ(d.image->pixels, c.expected);
    }
}

TEST(Dds, RefusalsSayWhy) {
    const std::vector<uint8_t> eightBytes(8, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string reason;
    };
    std::vector<uint8_t> shortHeader = dds({.width = 4, .height = 4, .fourCc = "DXT1"}, eightBytes);
    shortHeader.resize(100);
    std::vector<uint8_t> shortExtension = dds({.width = 4, .height = 4, .dxgi = 71}, {});
    shortExtension.resize(140);
    const Case cases[] = {
        {"BC7", dds({.width = 4, .height = 4, .dxgi = 98}, std::vector<uint8_t>(16)), "BC7 is not supported"},
        {"BC6H", dds({.width = 4, .height = 4, .dxgi = 95}, std::vector<uint8_t>(16)), "BC6H is not supported"},
        {"signed BC5", dds({.width = 4, .height = 4, .fourCc = "BC5S"}, std::vector<uint8_t>(16)), "BC5 (signed)"},
        {"unknown code", dds({.width = 4, .height = 4, .fourCc = "ABCD"}, eightBytes), "'ABCD' is not supported"},
        {"blocks past the end", dds({.width = 8, .height = 4, .fourCc = "DXT1"}, eightBytes), "needs 16 bytes, the file holds 8"},
        {"header cut", shortHeader, "ends within the DDS header"},
        {"extension cut", shortExtension, "DX10 extension"},
        {"no pixels", dds({.width = 0, .height = 4, .fourCc = "DXT1"}, eightBytes), "zero or huge sides"},
        {"huge", dds({.width = 65536, .height = 65536, .fourCc = "DXT1"}, eightBytes), "zero or huge sides"},
        {"odd bit count", dds({.width = 1, .height = 1, .flags = 0x40, .bits = 12}, eightBytes), "12-bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DdsDecoded d = decodeDds(c.file);
        EXPECT_FALSE(d.image);
        EXPECT_NE(d.reason.find(c.reason), std::string::npos) << d.reason;
        EXPECT_FALSE(decodeTextureImage(c.file));
    }
}

TEST(Dds, TextureDecodingTakesDds) {
    const RgbaImage image = pattern(4, 4);
    const std::optional<RgbaImage> d = decodeTextureImage(dds({.width = 4, .height = 4, .fourCc = "DXT5"}, compress(image, squish::kDxt5)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 4u);
}

}  // namespace
}  // namespace tess
