// Decoding texture files into RGBA pixels.
#include <gtest/gtest.h>

#include "preview/texture_image.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::ByteWriter;

// A PNG of 8-bit RGBA pixels, its image data in one stored (uncompressed) deflate block.
std::vector<uint8_t> png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    // Bitwise CRC-32 with the reflected polynomial. 0u - (c & 1) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is applied without a branch.
    auto crc = [](const std::vector<uint8_t>& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (uint8_t b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    // PNG and the zlib trailer hold integers with the high byte first, while ByteWriter writes the
    // low byte first.
    auto be = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    // The length counts the data alone, but the checksum covers the type and the data, so both are
    // joined before crc runs.
    auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
        be(out, uint32_t(data.size()));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be(out, crc(typed));
    };
    // A filter byte goes in front of each row, so a 2 x 2 picture gives 2 x (1 + 8) = 18 bytes.
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    }
    // Adler-32, which zlib takes over the uncompressed bytes, filter bytes included.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // The zlib header, then a final stored block with its length and the length's complement, low
    // byte first. The length has 16 bits, so raw must stay below 65536 bytes.
    std::vector<uint8_t> z = {0x78, 0x01, 0x01, uint8_t(raw.size()), uint8_t(raw.size() >> 8),
                              uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    be(z, (b << 16) | a);
    std::vector<uint8_t> header;
    be(header, width);
    be(header, height);
    // Eight bits per channel, colour type 6 (RGBA), no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// An uncompressed 32-bit TGA, rows from the top.
std::vector<uint8_t> tga(uint16_t width, uint16_t height, const std::vector<uint8_t>& bgra) {
    ByteWriter w;
    // Type 2 is uncompressed true colour. The descriptor 0x28 combines 8 alpha bits with the flag
    // for rows stored from the top.
    w.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(width).u16(height).u8(32).u8(0x28);
    w.bytes(bgra);
    return w.take();
}

TEST(TextureImage, DecodesTheFormatsTexturesComeIn) {
    // Two rows of two pixels; the first row of the result is the top of the picture.
    const std::vector<uint8_t> topRgba = {255, 0, 0, 10, 0, 255, 0, 20};
    // The four alphas differ, so a swapped pixel or row shows up even where the colours would not
    // tell.
    const std::vector<uint8_t> bottomRgba = {0, 0, 255, 30, 9, 9, 9, 40};
    std::vector<uint8_t> rgba = topRgba;
    rgba.insert(rgba.end(), bottomRgba.begin(), bottomRgba.end());
    auto toBgra = [](std::vector<uint8_t> p) {
        for (size_t i = 0; i < p.size(); i += 4) std::swap(p[i], p[i + 2]);
        return p;
    };
    std::vector<uint8_t> bottomUp = toBgra(bottomRgba), topDown = toBgra(rgba);
    const std::vector<uint8_t> top = toBgra(topRgba);
    bottomUp.insert(bottomUp.end(), top.begin(), top.end());

    // A 24-bit file has no alpha to read back, so the expected pixels are opaque.
    std::vector<uint8_t> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    struct Case {
        const char* what;
        std::vector<uint8_t> file, expected;
    };
    const Case cases[] = {
        {"32-bit bitmap, alpha kept", test::bitmap(2, 2, bottomUp), rgba},
        {"24-bit bitmap", test::bitmap(2, 2, bottomUp, 24), opaque},
        {"top-down bitmap", test::bitmap(2, -2, topDown), rgba},
        {"PNG", png(2, 2, rgba), rgba},
        {"TGA", tga(2, 2, topDown), rgba},
    };
    for (const Case& c : cases) {
        auto image = decodeTextureImage(c.file);
        // ASSERT, not EXPECT: the lines below dereference the image.
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, 2u) << c.what;
        EXPECT_EQ(image->height, 2u) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
}

TEST(TextureImage, RefusesDamagedAndOversizedFiles) {
    // The whole file is 54 + 64 = 118 bytes; cut to 70 it keeps the headers and 16 bytes, one row
    // of four.
    std::vector<uint8_t> truncated = test::bitmap(4, 4, std::vector<uint8_t>(64, 7));
    truncated.resize(70);
    // Only the headers of a 32-bit bitmap, as a small file claiming a large picture would be.
    auto header = [](int32_t w, int32_t h) {
        ByteWriter b;
        b.tag("BM").u32(54).u32(0).u32(54).u32(40).i32(w).i32(h).u16(1).u16(32).zeros(24);
        return b.take();
    };
    // A JPEG whose first Huffman table claims 16 x 19 = 304 codes, more than a table can hold; the
    // decoder also takes the start marker after fill bytes.
    auto jpeg = [](int fillBytes) {
        ByteWriter b;
        for (int i = 0; i < fillBytes; ++i) b.u8(0xFF);
        // The segment length 0x0143 is 323 = 2 for itself + 1 table id + 16 counts + 304 symbols,
        // so the segment is consistent and the counts alone are at fault.
        b.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xC4).u8(0x01).u8(0x43).u8(0x00);
        for (int i = 0; i < 16; ++i) b.u8(19);
        b.zeros(304).u8(0xFF).u8(0xD9);
        return b.take();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not an image", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated bitmap", truncated},
        {"wider than the limit", header(int32_t(kMaxTextureSide) + 1, 1)},
        {"more pixels than the limit", header(5000, 5000)},
        {"oversized Huffman table", jpeg(0)},
        {"oversized Huffman table after fill bytes", jpeg(2)},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeTextureImage(c.file)) << c.what;
}

TEST(TextureImage, MipChainsGoDownToOnePixel) {
    struct Case {
        uint32_t w, h, levels;
    };
    // The longer side decides: 256 x 64 needs eight halvings plus the full size, 9 levels, and 5 x
    // 3 goes 5, 2, 1.
    for (const Case& c : {Case{1, 1, 1}, Case{8, 8, 4}, Case{256, 64, 9}, Case{5, 3, 3}, Case{1, 1024, 11}})
        EXPECT_EQ(mipLevelCount(c.w, c.h), c.levels) << c.w << " x " << c.h;
}

}  // namespace
}  // namespace tess
