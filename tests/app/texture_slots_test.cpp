// The texture slots: the recolouring of transparent areas, loading and reloading files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>

#include "app/messages.h"
#include "image/image_write.h"
#include "image/texture_image.h"
#include "preview/headless_device.h"
#include "app/dialog_state.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using Bgra = std::array<uint8_t, 4>;

std::vector<uint8_t> onePixel(Bgra p) { return test::bitmap(1, 1, {p[0], p[1], p[2], p[3]}); }

Bgra pixelOf(const std::vector<uint8_t>& file) { return {file[54], file[55], file[56], file[57]}; }

// A 32-bit bitmap with an information header of headerSize bytes, the usual masks (BGRA) when the
// compression asks for them, and gap bytes before the pixels.
std::vector<uint8_t> bitmapWithHeader(uint32_t headerSize, uint32_t compression, int32_t width, int32_t height,
                                      const std::vector<uint8_t>& bgra, uint32_t gap = 0) {
    const bool masksAfterHeader = headerSize == 40 && compression != 0;
    const uint32_t masks = masksAfterHeader ? (compression == 6 ? 16 : 12) : 0;
    const uint32_t pixelsAt = 14 + headerSize + masks + gap;
    test::ByteWriter w;
    w.tag("BM").u32(pixelsAt + uint32_t(bgra.size())).u32(0).u32(pixelsAt);
    w.u32(headerSize).i32(width).i32(height).u16(1).u16(32).u32(compression).u32(uint32_t(bgra.size()));
    w.i32(2835).i32(2835).u32(0).u32(0);
    if (headerSize > 40 || masksAfterHeader) {
        w.u32(0x00FF0000u).u32(0x0000FF00u).u32(0x000000FFu);
        if (headerSize >= 56 || compression == 6) w.u32(0xFF000000u);
    }
    const size_t written = 14 + 40 + (headerSize > 40 || masksAfterHeader ? (headerSize >= 56 || compression == 6 ? 16 : 12) : 0);
    w.zeros(pixelsAt - written);
    for (uint8_t b : bgra) w.u8(b);
    return w.take();
}

TEST(ReplaceTransparentAreas, LaysTransparentPixelsOverTheColour) {
    struct Case {
        COLORREF color;
        Bgra before, after;
    };
    const COLORREF red = makeColorRef(255, 0, 0);
    const Case cases[] = {
        {red, {10, 20, 30, 128}, {5, 10, 142, 255}},
        {makeColorRef(12, 34, 56), {200, 100, 50, 0}, {56, 34, 12, 255}},  // alpha 0 takes the colour
        {makeColorRef(0, 0, 131), {131, 0, 0, 1}, {130, 0, 0, 255}},      // scaled apart and truncated
        {red, {230, 230, 230, 249}, {224, 224, 230, 255}},                // the limits are inclusive
        {red, {10, 20, 30, 250}, {10, 20, 30, 250}},                      // alpha 250 is opaque enough
        {red, {0, 0, 231, 0}, {0, 0, 231, 0}},                            // any channel above 230 keeps it
        {red, {0, 231, 0, 0}, {0, 231, 0, 0}},
        {red, {231, 0, 0, 0}, {231, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MainDialogState state;
        state.m_crReplaceColor = c.color;
        state.m_pTextureData2 = onePixel(c.before);
        state.m_nTextureDataSize2 = uint32_t(state.m_pTextureData2.size());
        EXPECT_EQ(state.ReplaceTransparentAreas(1), S_OK);
        EXPECT_EQ(pixelOf(state.m_pTextureData2), c.after)
            << int(c.before[0]) << " " << int(c.before[1]) << " " << int(c.before[2]) << " " << int(c.before[3]);
    }
}

TEST(ReplaceTransparentAreas, OnlyThirtyTwoBitBitmapsAndImagesWithAlphaQualify) {
    auto withSizes = [](int32_t w, int32_t h, size_t total) {
        test::ByteWriter b;
        b.zeros(18).i32(w).i32(h).u16(1).u16(32);
        b.zeros(total - 30);
        return b.take();
    };
    auto withHeaderSize = [](std::vector<uint8_t> b, uint32_t size) {
        for (int i = 0; i < 4; ++i) b[14 + i] = uint8_t(size >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HRESULT result;
    };
    std::vector<uint8_t> transparent2x2(16, 0);
    const Case cases[] = {
        {"24-bit", test::bitmap(5, 1, std::vector<uint8_t>(20, 0), 24), E_FAIL},
        // Rows padded to four bytes a pixel: the size matches, the depth does not.
        {"24-bit, 2 pixels wide", test::bitmap(2, 2, transparent2x2, 24), E_FAIL},
        {"sizes overflowing 32 bits", withSizes(0x40000000, 0x40000000, 54), E_FAIL},
        {"too short for the sizes", std::vector<uint8_t>(29, 0), E_FAIL},
        {"empty", {}, E_FAIL},
        {"width 0", withSizes(0, 5, 54), S_OK},
        {"both negative", withSizes(-1, -1, 58), S_OK},
        {"masks without alpha", bitmapWithHeader(40, 3, 1, 1, {0, 0, 0, 0}), E_FAIL},
        // One past the header sizes of 40 to 124 bytes that are known.
        {"39-byte header", withHeaderSize(bitmapWithHeader(124, 0, 1, 1, {0, 0, 0, 0}), 39), E_FAIL},
        {"125-byte header", withHeaderSize(bitmapWithHeader(124, 0, 1, 1, {0, 0, 0, 0}), 125), E_FAIL},
        {"unusual masks", [] {
             auto b = bitmapWithHeader(108, 3, 1, 1, {0, 0, 0, 0});
             b[54] = 0xFF;  // red in the low byte
             return b;
         }(), E_FAIL},
        {"pixels past the end", [] {
             auto b = bitmapWithHeader(124, 0, 2, 1, {0, 0, 0, 0, 0, 0, 0, 0});
             b.resize(b.size() - 1);
             return b;
         }(), E_FAIL},
        {"opaque PNG", encodePng(RgbaImage{1, 1, {1, 2, 3, 255}}), E_FAIL},
        {"damaged PNG", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                             0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0, 0, 0}, E_FAIL},
    };
    for (const Case& c : cases) {
        MainDialogState state;
        state.m_crReplaceColor = makeColorRef(255, 255, 255);
        state.m_pTextureData1 = c.bytes;
        state.m_nTextureDataSize1 = uint32_t(c.bytes.size());
        EXPECT_EQ(state.ReplaceTransparentAreas(0), c.result) << c.what;
        EXPECT_EQ(state.m_pTextureData1, c.bytes) << c.what << ": nothing may change";
    }
    MainDialogState state;
    state.m_pTextureData1 = onePixel({0, 0, 0, 0});
    EXPECT_EQ(state.ReplaceTransparentAreas(2), E_FAIL);
    EXPECT_EQ(state.ReplaceTransparentAreas(-1), E_FAIL);
}

// Every header version of a 32-bit bitmap, in either row order, and images of other formats with
// alpha, are painted by the same rule as the classic layout.
TEST(ReplaceTransparentAreas, EveryBitmapHeaderAndAlphaImages) {
    const COLORREF red = makeColorRef(255, 0, 0);
    const Bgra before{10, 20, 30, 128}, after{5, 10, 142, 255};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t pixelAt;
    };
    std::vector<uint8_t> classicTrailing = onePixel(before);
    classicTrailing.push_back(0);
    const std::vector<uint8_t> px(before.begin(), before.end());
    const Case cases[] = {
        {"40-byte header, one byte too many", classicTrailing, 54},
        {"40-byte header, top-down", test::bitmap(1, -1, px), 54},
        {"40-byte header with masks", bitmapWithHeader(40, 6, 1, 1, px), 70},
        {"52-byte header", bitmapWithHeader(52, 0, 1, 1, px), 66},
        {"56-byte header", bitmapWithHeader(56, 3, 1, 1, px), 70},
        {"108-byte header", bitmapWithHeader(108, 3, 1, -1, px), 122},
        {"124-byte header, a gap before the pixels", bitmapWithHeader(124, 3, 1, 1, px, 6), 144},
    };
    for (const Case& c : cases) {
        MainDialogState state;
        state.m_crReplaceColor = red;
        state.m_pTextureData1 = c.bytes;
        EXPECT_EQ(state.ReplaceTransparentAreas(0), S_OK) << c.what;
        ASSERT_EQ(state.m_pTextureData1.size(), c.bytes.size()) << c.what;
        const auto& b = state.m_pTextureData1;
        EXPECT_EQ((Bgra{b[c.pixelAt], b[c.pixelAt + 1], b[c.pixelAt + 2], b[c.pixelAt + 3]}), after) << c.what;
        // Only the pixel changed.
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + std::ptrdiff_t(c.pixelAt), c.bytes.begin())) << c.what;
    }

    // A PNG with alpha comes back as an image of the painted pixels; opaque ones stay as they are.
    MainDialogState state;
    state.m_crReplaceColor = red;
    state.m_pTextureData1 = encodePng(RgbaImage{2, 1, {30, 20, 10, 128, 1, 2, 3, 255}});
    EXPECT_EQ(state.ReplaceTransparentAreas(0), S_OK);
    const std::optional<RgbaImage> painted = decodeTextureImage(state.m_pTextureData1);
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->pixels, (std::vector<uint8_t>{142, 10, 5, 255, 1, 2, 3, 255}));
}

// The state with a headless device, and files in a temporary folder.
struct Slots {
    HeadlessSurface surface;
    MainDialogState state{PreviewServices{.direct3DCreate = [] { return std::make_unique<HeadlessDirect3D>(); }}};
    test::TempDir dir;
    Slots() { EXPECT_EQ(state.InitD3D(surface), S_OK); }
    Bgra texel(const std::unique_ptr<ITexture>& t) const {
        const auto& rgba = dynamic_cast<const HeadlessTexture&>(*t).rgba();
        return {rgba[2], rgba[1], rgba[0], rgba[3]};
    }
};

TEST(LoadTexture, KeepsPathBytesAndAlphaAndNamesTheFile) {
    Slots s;
    // A path longer than the 255 characters of a fixed field is kept whole.
    const std::string folder = std::string(120, 'a') + "/" + std::string(120, 'b');
    const std::string path = s.dir.write(folder + "/skin.bmp", onePixel({10, 20, 30, 40}));
    ASSERT_GT(path.size(), 255u);
    EXPECT_EQ(s.state.LoadTexture(0, path), "skin.bmp");
    EXPECT_EQ(s.state.m_szTexturePath1, path);
    EXPECT_EQ(s.state.m_nTextureDataSize1, 58u);
    EXPECT_EQ(s.state.m_pTextureData1, onePixel({10, 20, 30, 40}));
    ASSERT_NE(s.state.m_pTexture1, nullptr);
    EXPECT_EQ(s.texel(s.state.m_pTexture1), (Bgra{10, 20, 30, 40})) << "the alpha of a 32-bit bitmap is kept";
    EXPECT_EQ(s.state.m_pTexture2, nullptr);
    EXPECT_TRUE(s.state.m_szTexturePath2.empty());

    // With the replacement on, the held bytes and the texture are recoloured.
    s.state.m_bReplaceTransparent = true;
    s.state.m_crReplaceColor = makeColorRef(255, 0, 0);
    EXPECT_EQ(s.state.LoadTexture(1, s.dir.write("b.bmp", onePixel({10, 20, 30, 128}))), "b.bmp");
    EXPECT_EQ(pixelOf(s.state.m_pTextureData2), (Bgra{5, 10, 142, 255}));
    EXPECT_EQ(s.texel(s.state.m_pTexture2), (Bgra{5, 10, 142, 255}));
}

TEST(LoadTexture, WithoutATextureTheLabelSaysSo) {
    Slots s;
    const std::string text = s.dir.write("notes.bmp", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(s.state.LoadTexture(0, text), messages::kErrorLoading);
    EXPECT_EQ(s.state.m_szTexturePath1, text) << "the path stays";
    EXPECT_EQ(s.state.m_nTextureDataSize1, 5u) << "and the bytes";
    EXPECT_EQ(s.state.m_pTexture1, nullptr);

    // A file that cannot be read leaves the slot without bytes rather than with the old ones.
    ASSERT_NE(s.state.LoadTexture(0, s.dir.write("ok.bmp", onePixel({1, 2, 3, 4}))), messages::kErrorLoading);
    EXPECT_EQ(s.state.LoadTexture(0, s.dir.path() + "/missing.bmp"), messages::kErrorLoading);
    EXPECT_EQ(s.state.m_pTexture1, nullptr);
    EXPECT_TRUE(s.state.m_pTextureData1.empty());
    EXPECT_EQ(s.state.m_nTextureDataSize1, 0u);

    // A named pipe is refused at once instead of the window waiting for someone to write into it.
    const std::string pipe = s.dir.path() + "/pipe.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] { return s.state.LoadTexture(0, pipe); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "opening the pipe waited for a writer";
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
        if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(load.get(), messages::kErrorLoading);
    EXPECT_TRUE(s.state.m_pTextureData1.empty());

    // Without a device no texture can be made.
    MainDialogState noDevice;
    EXPECT_EQ(noDevice.LoadTexture(1, text), messages::kErrorLoading);
    EXPECT_EQ(noDevice.m_szTexturePath2, text);
}

TEST(ReloadTextures, AppliesTheOptionToTheFilesOwnPixels) {
    Slots s;
    const Bgra original{100, 100, 100, 0};
    s.state.LoadTexture(0, s.dir.write("a.bmp", onePixel(original)));
    // A 24-bit bitmap loads, but never qualifies for the replacement.
    const std::vector<uint8_t> rgb = test::bitmap(1, 1, {7, 8, 9, 0}, 24);
    s.state.LoadTexture(1, s.dir.write("c.bmp", rgb));
    ASSERT_NE(s.state.m_pTexture2, nullptr);

    s.state.m_bReplaceTransparent = true;
    s.state.m_crReplaceColor = makeColorRef(0, 0, 255);
    s.state.ReloadTextures();
    EXPECT_EQ(s.texel(s.state.m_pTexture1), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(s.state.m_pTextureData2, rgb);
    EXPECT_EQ(s.texel(s.state.m_pTexture2), (Bgra{7, 8, 9, 255}));

    // A new colour is laid over the file's pixels, not over the earlier replacement.
    s.state.m_crReplaceColor = makeColorRef(0, 255, 0);
    s.state.ReloadTextures();
    EXPECT_EQ(s.texel(s.state.m_pTexture1), (Bgra{0, 255, 0, 255}));

    s.state.m_bReplaceTransparent = false;
    s.state.ReloadTextures();
    EXPECT_EQ(pixelOf(s.state.m_pTextureData1), original);
    // A bitmap whose alpha is zero everywhere carries no alpha at all and is read as opaque.
    EXPECT_EQ(s.texel(s.state.m_pTexture1), (Bgra{100, 100, 100, 255}));
}

TEST(ReloadTextures, SkipsEmptySlots) {
    Slots s;
    s.state.LoadTexture(1, s.dir.write("a.bmp", onePixel({1, 2, 3, 255})));
    auto* device = dynamic_cast<HeadlessDevice*>(s.state.m_pDevice.get());
    const int before = device->texturesCreated;
    s.state.ReloadTextures();
    EXPECT_EQ(device->texturesCreated, before + 1);
    EXPECT_EQ(s.state.m_pTexture1, nullptr);
    EXPECT_NE(s.state.m_pTexture2, nullptr);
}

}  // namespace
}  // namespace tess
