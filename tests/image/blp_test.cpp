// Decoding BLP1 textures: palette and JPEG content, and the damaged files that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "image/blp.h"
#include "image/texture_image.h"
#include "tests/support/blp_writer.h"

namespace tess {
namespace {

using test::BlpOptions;

// Distinct channels (so a swap shows), smooth enough for JPEG, at most 256 colours for a palette;
// alpha on the levels that alphaBits can hold exactly (with 0 bits it is expected to become 255).
RgbaImage pattern(uint32_t width, uint32_t height, uint32_t alphaBits) {
    RgbaImage image{width, height, {}};
    // With 0 alpha bits there is one level, and the alpha line below must then skip its division
    // by levels - 1, which would be zero.
    const uint32_t levels = alphaBits == 0 ? 1 : 1u << alphaBits;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Red takes 16 values up to 225 and green 16 values up to 200, so a palette never
            // needs more than 16 x 16 = 256 entries. Both ramps restart at multiples of 16, which
            // are also edges of JPEG's 8 x 8 blocks, so no jump falls inside a block.
            image.pixels.push_back(uint8_t(x % 16 * 15));
            image.pixels.push_back(uint8_t(20 + y % 16 * 12));
            image.pixels.push_back(180);
            // The step 255 / (levels - 1) is 255, 17 or 1 for 1, 4 or 8 bits, so the alpha
            // survives packing exactly. With 4 bits, x = 5 and y = 2 give level 11 and alpha 187.
            image.pixels.push_back(levels == 1 ? 255 : uint8_t((x + 3 * y) % levels * (255 / (levels - 1))));
        }
    return image;
}

// The cases are filled by position, alpha bits first: {4, 7, 3, false} is a 7 x 3 image with 4
// alpha bits.
struct SizeCase {
    uint32_t alphaBits, width, height;
    bool mipmaps;
};

// Labels a failure inside the loops, for example "13x5, 1 alpha bits, mipmaps".
std::string caseName(const SizeCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.alphaBits) +
           " alpha bits" + (c.mipmaps ? ", mipmaps" : "");
}

TEST(Blp, PaletteContentDecodesPixelForPixel) {
    // The odd sizes leave the packed alpha short of a whole byte: 13 x 5 pixels at one bit make 65
    // bits, and 7 x 3 at four bits make 84.
    const SizeCase cases[] = {
        {0, 8, 8, false}, {1, 13, 5, true}, {1, 1, 1, false}, {4, 7, 3, false}, {4, 16, 16, true}, {8, 64, 32, true},
        {8, 3, 18, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(caseName(c));
        const RgbaImage image = pattern(c.width, c.height, c.alphaBits);
        const BlpDecoded d = decodeBlp(test::writeBlpPalette(image, {.alphaBits = c.alphaBits, .mipmaps = c.mipmaps}));
        // Must be fatal, because the checks below dereference the image. It also ends the test, so
        // later cases do not run.
        ASSERT_TRUE(d.image) << d.reason;
        EXPECT_EQ(d.fault, BlpFault::None);
        EXPECT_EQ(d.image->width, c.width);
        EXPECT_EQ(d.image->height, c.height);
        EXPECT_EQ(d.image->pixels, image.pixels);
    }
}

TEST(Blp, JpegContentDecodesWithinRounding) {
    const SizeCase cases[] = {{0, 8, 8, false}, {8, 64, 32, true}, {8, 18, 13, false}, {8, 1, 1, false}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(caseName(c));
        // The source keeps varying alpha even in the case with 0 alpha bits; the expected alpha is
        // set to 255 only after decoding, so a decoder that passed the alpha through would fail.
        RgbaImage image = pattern(c.width, c.height, 8);
        const BlpDecoded d = decodeBlp(test::writeBlpJpeg(image, {.alphaBits = c.alphaBits, .mipmaps = c.mipmaps}));
        ASSERT_TRUE(d.image) << d.reason;
        ASSERT_EQ(d.image->width, c.width);
        ASSERT_EQ(d.image->height, c.height);
        // The loop below indexes both buffers by the source's size, so the sizes have to match
        // first.
        ASSERT_EQ(d.image->pixels.size(), image.pixels.size());
        if (c.alphaBits == 0)
            for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
        int worst = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(d.image->pixels[i]) - int(image.pixels[i])));
        // JPEG is lossy, so small differences pass, but swapped channels do not: at x = 0 red is 0
        // and blue 180.
        EXPECT_LE(worst, 4);
    }
}

TEST(Blp, TextureDecodingTakesBlpFiles) {
    const RgbaImage image = pattern(5, 9, 8);
    const std::vector<uint8_t> file = test::writeBlpPalette(image);
    const std::optional<RgbaImage> decoded = decodeTextureImage(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, image.pixels);
    std::vector<uint8_t> blp2 = file;
    // Byte 3 is the version digit of the "BLP1" tag; the rest of the file stays valid.
    blp2[3] = '2';
    EXPECT_FALSE(decodeTextureImage(blp2));
}

TEST(Blp, DamagedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> palette = test::writeBlpPalette(pattern(8, 8, 8), {.mipmaps = true});
    const std::vector<uint8_t> jpeg = test::writeBlpJpeg(pattern(8, 8, 8));
    // Large enough that its blocks need more bytes than the headers and a cut mipmap hold.
    const std::vector<uint8_t> bigJpeg = test::writeBlpJpeg(pattern(512, 512, 8));
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    // The returned function runs after this call has ended, so it captures the offset and value by
    // copy.
    auto set = [](size_t at, uint32_t value) -> Damage { return [=](std::vector<uint8_t>& f) { test::putU32(f, at, value); }; };
    // Sizes count from the start of the file and must be below the base's, since resize would
    // otherwise pad with zeros instead of cutting.
    auto cut = [](size_t size) -> Damage { return [=](std::vector<uint8_t>& f) { f.resize(size); }; };
    auto byte = [](size_t at, uint8_t value) -> Damage { return [=](std::vector<uint8_t>& f) { f[at] = value; }; };
    struct Case {
        const char* name;
        // A reference to one of the three files above, which outlive the table.
        const std::vector<uint8_t>& base;
        Damage damage;
        BlpFault fault;
    };
    // Offsets used here: 4 content, 8 alpha bits, 12 width, 16 height, 28 and 92 the offset and
    // size of mipmap 0, 156 the palette or the JPEG header size. Sizes of 2^32 - 1 catch sums that
    // wrap: 160 + 0xFFFFFFFF is 159 in 32 bits. The 8 x 8 palette mipmap needs 64 index and 64
    // alpha bytes, so 127 is one short.
    const Case cases[] = {
        {"another format", palette, byte(0, 'X'), BlpFault::NotBlp},
        {"BLP0", palette, byte(3, '0'), BlpFault::Blp0},
        {"BLP2", jpeg, byte(3, '2'), BlpFault::Blp2},
        {"cut within the header", palette, cut(155), BlpFault::HeaderTruncated},
        {"content 2", palette, set(4, 2), BlpFault::UnknownContent},
        {"3 alpha bits", palette, set(8, 3), BlpFault::BadAlphaBits},
        {"zero width", palette, set(12, 0), BlpFault::BadSides},
        {"zero height", jpeg, set(16, 0), BlpFault::BadSides},
        {"side above the cap", palette, set(12, kMaxTextureSide + 1), BlpFault::BadSides},
        {"pixels above the cap", jpeg,
         [](std::vector<uint8_t>& f) { test::putU32(f, 12, kMaxTextureSide), test::putU32(f, 16, kMaxTextureSide); },
         BlpFault::BadSides},
        {"JPEG header size past the file", jpeg, [](std::vector<uint8_t>& f) { test::putU32(f, 156, uint32_t(f.size())); },
         BlpFault::JpegHeaderPastFile},
        {"JPEG header size one byte past the file", jpeg,
         [](std::vector<uint8_t>& f) { test::putU32(f, 156, uint32_t(f.size() - 160 + 1)); }, BlpFault::JpegHeaderPastFile},
        {"JPEG header size of 2^32 - 1", jpeg, set(156, 0xFFFFFFFF), BlpFault::JpegHeaderPastFile},
        {"cut before the JPEG header size", jpeg, cut(158), BlpFault::JpegHeaderPastFile},
        {"palette cut", palette, cut(156 + 1000), BlpFault::PaletteTruncated},
        {"mipmap 0 starts past the file", palette, [](std::vector<uint8_t>& f) { test::putU32(f, 28, uint32_t(f.size()) + 1); },
         BlpFault::MipmapOutsideFile},
        {"mipmap 0 offset of 2^32 - 1", jpeg, set(28, 0xFFFFFFFF), BlpFault::MipmapOutsideFile},
        {"mipmap 0 size past the file", jpeg,
         [](std::vector<uint8_t>& f) { test::putU32(f, 92, uint32_t(f.size() - test::getU32(f, 28) + 1)); },
         BlpFault::MipmapOutsideFile},
        {"mipmap 0 size of 2^32 - 1", palette, set(92, 0xFFFFFFFF), BlpFault::MipmapOutsideFile},
        {"palette mipmap one byte short", palette, set(92, 64 + 64 - 1), BlpFault::MipmapTooShort},
        {"JPEG data that is not JPEG", jpeg,
         [](std::vector<uint8_t>& f) { std::fill(f.begin() + 160, f.end(), uint8_t{0x55}); }, BlpFault::JpegBroken},
        {"JPEG of another size than the header's", jpeg, set(12, 16), BlpFault::JpegSizeMismatch},
        {"JPEG data cut after its scan header", bigJpeg, set(92, 600), BlpFault::JpegTooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, as several share a base.
        std::vector<uint8_t> file = c.base;
        c.damage(file);
        file.shrink_to_fit();  // a read past the end is one past the allocation, for the sanitizers
        const BlpDecoded d = decodeBlp(file);
        EXPECT_FALSE(d.image);
        EXPECT_EQ(d.fault, c.fault) << d.reason;
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix; the decoder may append details such as the sides.
        EXPECT_EQ(d.reason.rfind(blpFaultText(c.fault), 0), 0u) << d.reason;
    }
}

TEST(Blp, ReasonsSayWhatIsWrong) {
    EXPECT_STREQ(blpFaultText(BlpFault::Blp2), "BLP2 is not supported");
    EXPECT_STREQ(blpFaultText(BlpFault::JpegHeaderPastFile), "the JPEG header size runs past the file");
    EXPECT_STREQ(blpFaultText(BlpFault::MipmapOutsideFile), "mipmap 0 lies outside the file");
    std::vector<uint8_t> file = test::writeBlpPalette(pattern(2, 2, 8));
    // Only the width is cleared, so the message has to show the header's own values, 0 x 2.
    test::putU32(file, 12, 0);
    EXPECT_EQ(decodeBlp(file).reason, "zero or huge sides (0 x 2)");
}

}  // namespace
}  // namespace tess
