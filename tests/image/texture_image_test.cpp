// Decoding texture files into RGBA pixels.
#include <gtest/gtest.h>

#include <zlib.h>

#include "image/texture_image.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::ByteWriter;

uint32_t crc32Of(const std::vector<uint8_t>& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBe32(out, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBe32(out, crc32Of(typed));
}

// A PNG of 8-bit RGBA pixels with the given zlib stream as its image data.
std::vector<uint8_t> pngWithData(uint32_t width, uint32_t height, const std::vector<uint8_t>& zlibData,
                                 bool interlaced = false) {
    std::vector<uint8_t> header;
    putBe32(header, width);
    putBe32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, uint8_t(interlaced)});
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", zlibData);
    pngChunk(out, "IEND", {});
    return out;
}

// The rows a PNG stores, unfiltered: the whole image, or its seven interlacing passes.
std::vector<uint8_t> pngRows(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, bool interlaced) {
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<uint8_t> raw;
    for (const Pass& p : passes) {
        if (p.x0 >= width) continue;  // a pass without columns has no rows either
        for (uint32_t y = p.y0; y < height; y += p.dy) {
            raw.push_back(0);  // no filter
            for (uint32_t x = p.x0; x < width; x += p.dx)
                raw.insert(raw.end(), rgba.begin() + (y * width + x) * 4, rgba.begin() + (y * width + x + 1) * 4);
        }
    }
    return raw;
}

// The bytes in one stored (uncompressed) deflate block of a zlib stream.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    std::vector<uint8_t> z = {0x78, 0x01, 0x01, uint8_t(raw.size()), uint8_t(raw.size() >> 8),
                              uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
    z.insert(z.end(), raw.begin(), raw.end());
    putBe32(z, (b << 16) | a);
    return z;
}

std::vector<uint8_t> zlibCompressed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    EXPECT_EQ(compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    z.resize(size);
    return z;
}

// A PNG of 8-bit RGBA pixels, its image data in one stored deflate block.
std::vector<uint8_t> png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    return pngWithData(width, height, zlibStored(pngRows(width, height, rgba, false)));
}

// An uncompressed 32-bit TGA, rows from the top.
std::vector<uint8_t> tga(uint16_t width, uint16_t height, const std::vector<uint8_t>& bgra) {
    ByteWriter w;
    w.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(width).u16(height).u8(32).u8(0x28);
    w.bytes(bgra);
    return w.take();
}

// The same pixels run-length coded: a repeat packet for the first pixel, a literal packet for the
// rest.
std::vector<uint8_t> tgaRle(uint16_t width, uint16_t height, const std::vector<uint8_t>& bgra) {
    ByteWriter w;
    w.u8(0).u8(0).u8(10).zeros(5).u16(0).u16(0).u16(width).u16(height).u8(32).u8(0x28);
    const size_t pixels = bgra.size() / 4;
    w.u8(0x80).bytes(std::vector<uint8_t>(bgra.begin(), bgra.begin() + 4));
    w.u8(uint8_t(pixels - 2)).bytes(std::vector<uint8_t>(bgra.begin() + 4, bgra.end()));
    return w.take();
}

// An 8-bit colour-mapped TGA with a palette of 32-bit entries, rows from the top.
std::vector<uint8_t> tgaMapped(uint16_t width, uint16_t height, const std::vector<uint8_t>& paletteBgra,
                               const std::vector<uint8_t>& indices) {
    ByteWriter w;
    w.u8(0).u8(1).u8(1).u16(0).u16(uint16_t(paletteBgra.size() / 4)).u8(32);
    w.u16(0).u16(0).u16(width).u16(height).u8(8).u8(0x28);
    w.bytes(paletteBgra).bytes(indices);
    return w.take();
}

// A greyscale baseline JPEG whose every 8 x 8 block is mid-grey: its Huffman tables hold one
// one-bit code each (DC difference 0, end of block), so every block takes two zero bits.
std::vector<uint8_t> greyJpeg(uint16_t width, uint16_t height, size_t dataBytes) {
    ByteWriter w;
    auto be16 = [&](unsigned v) { w.u8(uint8_t(v >> 8)).u8(uint8_t(v)); };
    w.u8(0xFF).u8(0xD8);
    w.u8(0xFF).u8(0xDB);
    be16(67);
    w.u8(0).bytes(std::vector<uint8_t>(64, 1));  // quantisation table 0
    w.u8(0xFF).u8(0xC0);
    be16(11);
    w.u8(8);
    be16(height);
    be16(width);
    w.u8(1).u8(1).u8(0x11).u8(0);  // one component, no subsampling, table 0
    for (const int tableClass : {0x00, 0x10}) {
        w.u8(0xFF).u8(0xC4);
        be16(2 + 1 + 16 + 1);
        w.u8(uint8_t(tableClass)).u8(1).zeros(15).u8(0);  // one code of one bit, for symbol 0
    }
    w.u8(0xFF).u8(0xDA);
    be16(8);
    w.u8(1).u8(1).u8(0x00).u8(0).u8(63).u8(0);
    w.zeros(dataBytes);
    w.u8(0xFF).u8(0xD9);
    return w.take();
}

TEST(TextureImage, DecodesTheFormatsTexturesComeIn) {
    // Two rows of two pixels; the first row of the result is the top of the picture.
    const std::vector<uint8_t> topRgba = {255, 0, 0, 10, 0, 255, 0, 20};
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
        {"run-length TGA", tgaRle(2, 2, topDown), rgba},
        {"colour-mapped TGA", tgaMapped(2, 2, topDown, {0, 1, 2, 3}), rgba},
        {"JPEG", greyJpeg(2, 2, 1), std::vector<uint8_t>{128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        auto image = decodeTextureImage(c.file);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, 2u) << c.what;
        EXPECT_EQ(image->height, 2u) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
}

TEST(TextureImage, RefusesDamagedAndOversizedFiles) {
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
        b.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xC4).u8(0x01).u8(0x43).u8(0x00);
        for (int i = 0; i < 16; ++i) b.u8(19);
        b.zeros(304).u8(0xFF).u8(0xD9);
        return b.take();
    };
    // A run-length TGA of 1026 x 5384 pixels in 41 bytes: the decoder would fill 5.5 million
    // pixels from the zeros past the end.
    std::vector<uint8_t> hugeRle = tgaRle(1026, 5384, std::vector<uint8_t>(8, 1));
    hugeRle.resize(41, 0x14);
    std::vector<uint8_t> headerOnly = tgaRle(5160, 2334, std::vector<uint8_t>(8, 1));
    headerOnly.resize(17);  // the decoder takes the missing byte as zero
    std::vector<uint8_t> cutRle = tgaRle(2, 2, std::vector<uint8_t>(16, 1));
    cutRle.pop_back();
    std::vector<uint8_t> cutMapped = tgaMapped(2, 2, std::vector<uint8_t>(16, 1), {0, 1, 2, 3});
    cutMapped.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"run-length TGA far larger than its data", hugeRle},
        {"run-length TGA cut in its last packet", cutRle},
        {"TGA cut in its header", headerOnly},
        {"JPEG headers claiming 2048 x 2048 pixels with no data", greyJpeg(2048, 2048, 0)},
        {"colour-mapped TGA missing an index", cutMapped},
        {"not an image", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated bitmap", truncated},
        {"wider than the limit", header(int32_t(kMaxTextureSide) + 1, 1)},
        {"more pixels than the limit", header(5000, 5000)},
        {"oversized Huffman table", jpeg(0)},
        {"oversized Huffman table after fill bytes", jpeg(2)},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeTextureImage(c.file)) << c.what;
}

// The decoder allocates what a PNG's chunks declare before it reads them, and inflates its data for
// as long as the stream yields bytes; such files are refused first. Real ones, compressed or
// interlaced, pass and decode.
TEST(TextureImage, PngDataMustFitTheFileAndTheImage) {
    const uint32_t w = 13, h = 9;  // odd sizes, so that interlacing passes round
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + i / 5);

    std::vector<uint8_t> overlong = png(w, h, rgba);
    overlong[33 + 3] = 0xF0;  // the data chunk's length: 0x7F...F0 bytes in a file of a few hundred
    overlong[33 + 0] = 0x7F;
    std::vector<uint8_t> cutShort = png(w, h, rgba);
    cutShort.resize(cutShort.size() - 20);
    // The last chunk's length and type, and fewer than the four CRC bytes after them: the decoder
    // would reserve the length it reads there.
    std::vector<uint8_t> trailingHeader = png(w, h, rgba);
    trailingHeader.resize(trailingHeader.size() - 12);  // without IEND
    const std::vector<uint8_t> header = {0x4E, 0x00, 0x00, 0x2C, 'I', 'D', 'A', 'T', 0x76, 0x60, 0x82};
    trailingHeader.insert(trailingHeader.end(), header.begin(), header.end());
    // 4 MiB of zeros in about 4 KiB, in a file that claims a 4 x 4 image.
    const auto bomb = pngWithData(4, 4, zlibCompressed(std::vector<uint8_t>(4u << 20, 0)));

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool fits;
    };
    const Case cases[] = {
        {"stored", png(w, h, rgba), true},
        {"compressed", pngWithData(w, h, zlibCompressed(pngRows(w, h, rgba, false))), true},
        {"interlaced", pngWithData(w, h, zlibCompressed(pngRows(w, h, rgba, true)), true), true},
        {"one column, interlaced", pngWithData(1, h, zlibStored(pngRows(1, h, std::vector<uint8_t>(rgba.begin(), rgba.begin() + h * 4), true)), true), true},
        {"a chunk longer than the file", overlong, false},
        {"cut inside its data", cutShort, false},
        {"a last chunk header claiming more than the file", trailingHeader, false},
        {"data that inflates beyond the image", bomb, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pngDataFitsItsFile(c.file), c.fits) << c.what;
        const auto image = decodeTextureImage(c.file);
        EXPECT_EQ(image.has_value(), c.fits) << c.what;
        if (image && image->width == w) {
            EXPECT_EQ(image->pixels, rgba) << c.what;
        }
    }
}

TEST(TextureImage, MipChainsGoDownToOnePixel) {
    struct Case {
        uint32_t w, h, levels;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{8, 8, 4}, Case{256, 64, 9}, Case{5, 3, 3}, Case{1, 1024, 11}})
        EXPECT_EQ(mipLevelCount(c.w, c.h), c.levels) << c.w << " x " << c.h;
}

}  // namespace
}  // namespace tess
