/*
 * Checks the binary records of the MD3 format and the arithmetic that places them in a file.
 * Header, frame and surface records go through roundTrip, which encodes, decodes and encodes
 * again. The second test feeds 64-bit counts to surfaceLayout and surfacesOffset, which must
 * saturate on overflow, and has addressable decide whether a result fits the signed 32-bit offsets
 * that the records store.
 */
#include "md3/md3_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tess {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
constexpr uint8_t kGuard = 0xA5;

// Writes the record between guard bytes, reads it back, and writes what was read again: the two
// encodings must be the same bytes (so every field, floats bit for bit, came back) and the guards
// untouched (the record stays within its size).
template <class Record, class Put, class Read>
Record roundTrip(const Record& record, uint32_t size, Put put, Read read) {
    // Starting the record at offset 1 leaves a guard byte on both sides and puts it at an odd
    // address. Encodings are compared, not structs, because an 80-character name comes back cut.
    std::vector<uint8_t> first(size + 2, kGuard), second(size + 2, kGuard);
    put(first.data() + 1, record);
    const Record back = read(std::span<const uint8_t>(first).subspan(1, size), 0);
    put(second.data() + 1, back);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.front(), kGuard);
    EXPECT_EQ(first.back(), kGuard);
    return back;
}

TEST(Md3Format, RecordsReadBackAsWritten) {
    const std::string longName(80, 'n');
    // The first record gives its count and offset fields different values, so a put and a read
    // that disagree on field order yield a different second encoding. The second holds extremes
    // and negatives, which show a lost sign.
    const md3::Header headers[] = {
        {.name = longName, .flags = 1, .frames = 2, .tags = 3, .surfaces = 4, .skins = 5, .ofsFrames = 6, .ofsTags = 7,
         .ofsSurfaces = 8, .ofsEnd = 9},
        {.ident = "IDP2", .version = -15, .name = "m", .flags = kMin, .frames = kMax, .tags = -1, .surfaces = kMin,
         .skins = kMax, .ofsFrames = -2, .ofsTags = kMin, .ofsSurfaces = kMax, .ofsEnd = -3},
    };
    for (const md3::Header& h : headers) {
        const md3::Header back = roundTrip(h, md3::kHeaderSize, md3::putHeader, md3::readHeader);
        EXPECT_EQ(back.ident, h.ident);
        EXPECT_EQ(back.name, h.name.substr(0, md3::kNameSize - 1));  // the field keeps its NUL
    }

    // -0.0f equals 0.0f under ==, and a denormal may be flushed to zero; only the byte comparison
    // in roundTrip is sure to notice.
    const float inf = std::numeric_limits<float>::infinity(), tiny = std::numeric_limits<float>::denorm_min();
    const md3::Frame frames[] = {
        {{-0.0f, 1, 2}, {3, 4, 5}, {6, 7, 8}, 9, longName},
        {{inf, -inf, tiny}, {-tiny, 1e30f, -1e-30f}, {0.5f, -0.25f, 0.125f}, 3.4e38f, "stand"},
    };
    for (const md3::Frame& f : frames)
        EXPECT_EQ(roundTrip(f, md3::kFrameSize, md3::putFrame, md3::readFrame).name,
                  f.name.substr(0, md3::kFrameNameSize - 1));

    const md3::SurfaceHeader surfaces[] = {
        {.name = longName, .flags = 1, .frames = 2, .shaders = 3, .vertices = 4, .triangles = 5, .ofsTriangles = 6,
         .ofsShaders = 7, .ofsTexCoords = 8, .ofsVertices = 9, .ofsEnd = 10},
        {.name = "", .flags = kMin, .frames = kMax, .shaders = -1, .vertices = kMin, .triangles = kMax,
         .ofsTriangles = -2, .ofsShaders = kMin, .ofsTexCoords = kMax, .ofsVertices = -3, .ofsEnd = kMin},
    };
    for (const md3::SurfaceHeader& s : surfaces)
        EXPECT_EQ(roundTrip(s, md3::kSurfaceHeaderSize, md3::putSurfaceHeader, md3::readSurfaceHeader).name,
                  s.name.substr(0, md3::kNameSize - 1));

    // Cut short, a record reads as far as its bytes go and zeros after that.
    std::array<uint8_t, md3::kSurfaceHeaderSize> bytes{};
    md3::putSurfaceHeader(bytes.data(), surfaces[0]);
    // The vertex count takes bytes 80 to 83 and the triangle count starts at 84, so this cut keeps
    // the 4 vertices and loses the 5 triangles.
    const md3::SurfaceHeader cut = md3::readSurfaceHeader(std::span<const uint8_t>(bytes).first(84), 0);
    EXPECT_EQ(cut.name, surfaces[0].name.substr(0, 63));
    EXPECT_EQ(cut.vertices, 4);
    EXPECT_EQ(cut.triangles, 0);
    EXPECT_EQ(cut.ofsEnd, 0);
}

// Sizes from counts a file or a model chose never wrap around into something small enough to pass
// for addressable.
TEST(Md3Format, SurfaceSizesSaturateAndFilesStopAt2GiB) {
    constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max();
    // With a shader, 3 vertices, 1 triangle and 3 frames give 108 + 68 = 176, + 12 = 188, + 8 * 3
    // = 212, + 8 * 3 * 3 = 284. After one offset saturates, the later ones stay saturated. A
    // negative vertex count gives -1 from the first offset that depends on it.
    const struct {
        int64_t vertices, triangles, frames;
        bool shader;
        int64_t ofsTriangles, ofsTexCoords, ofsVertices, size;
    } cases[] = {
        {3, 1, 3, true, 176, 188, 212, 284},
        {3, 1, 3, false, 108, 120, 144, 216},
        {0, 0, 0, false, 108, 108, 108, 108},
        {kMax, kMax, kMax, false, 108, 108 + 12 * int64_t{kMax}, 108 + 20 * int64_t{kMax}, kSaturated},
        {1, kSaturated / 4, 1, false, 108, kSaturated, kSaturated, kSaturated},
        {-1, 1, 1, false, 108, 120, -1, -1},
    };
    for (const auto& c : cases) {
        const md3::SurfaceLayout s = md3::surfaceLayout(c.vertices, c.triangles, c.frames, c.shader);
        EXPECT_EQ(s.ofsShaders, 108);
        EXPECT_EQ(s.ofsTriangles, c.ofsTriangles) << c.vertices << " " << c.triangles << " " << c.frames;
        EXPECT_EQ(s.ofsTexCoords, c.ofsTexCoords) << c.vertices << " " << c.triangles << " " << c.frames;
        EXPECT_EQ(s.ofsVertices, c.ofsVertices) << c.vertices << " " << c.triangles << " " << c.frames;
        EXPECT_EQ(s.size, c.size) << c.vertices << " " << c.triangles << " " << c.frames;
    }
    EXPECT_EQ(md3::surfacesOffset(3), 108 + 3 * 56);
    EXPECT_EQ(md3::surfacesOffset(kSaturated / 2), kSaturated);

    EXPECT_TRUE(md3::addressable(kMax));
    EXPECT_FALSE(md3::addressable(int64_t{kMax} + 1));
    EXPECT_FALSE(md3::addressable(-1));
    // 108 + 56 * kMax does not overflow 64 bits, so nothing saturates here; it is refused for
    // exceeding 32 bits.
    EXPECT_FALSE(md3::addressable(md3::surfacesOffset(kMax)));
}

}  // namespace
}  // namespace tess
