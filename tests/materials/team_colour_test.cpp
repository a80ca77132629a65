/*
 * Checks the clamping of team numbers and the generated images: solid team colour, placeholder and
 * glow. Pixels are read through one helper that turns x and y into a place in the RGBA bytes. It
 * checks no bounds, so each test asserts the image's size before reading from it. The glow is
 * tested by its properties (symmetry, centre, corners, falloff) and not against stored alpha
 * values.
 */
#include "materials/team_colour.h"

#include <gtest/gtest.h>

#include <climits>

namespace tess {
namespace {

struct Pixel {
    uint8_t r, g, b, a;
};

Pixel at(const RgbaImage& image, uint32_t x, uint32_t y) {
    // Rows follow one another without padding, four bytes a pixel: in an image 8 wide, x = 2, y =
    // 1 starts at (8 + 2) * 4 = 40. Widening y first makes the whole sum size_t.
    const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(TeamColour, ClassicColoursAndClampedTeamNumbers) {
    struct Case {
        int team;
        Rgb colour;
        bool valid;
    };
    const Case cases[] = {
        {0, {0xFF, 0x03, 0x03}, true},    // red
        {3, {0x54, 0x00, 0x81}, true},    // purple
        {8, {0x95, 0x96, 0x97}, true},    // grey
        {11, {0x4E, 0x2A, 0x04}, true},   // brown
        {-1, {0xFF, 0x03, 0x03}, false},  // below the range: the first player
        {12, {0x4E, 0x2A, 0x04}, false},  // above it: the last
        {INT_MIN, {0xFF, 0x03, 0x03}, false},
        {INT_MAX, {0x4E, 0x2A, 0x04}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        EXPECT_EQ(teamColour(c.team), c.colour);
        EXPECT_EQ(isTeamNumber(c.team), c.valid);
        // The clamped number must be valid even for the rows that are not, INT_MIN and INT_MAX
        // included.
        EXPECT_EQ(isTeamNumber(clampTeam(c.team)), true);
    }
}

TEST(TeamColour, SolidStandInsHoldOneOpaqueColour) {
    struct Case {
        const char* name;
        RgbaImage image;
        uint32_t side;
        Rgb colour;
    };
    const Case cases[] = {
        {"team colour 3", teamColourImage(3), kTeamColourSide, kTeamColours[3]},
        {"team colour 12 (clamped)", teamColourImage(12), kTeamColourSide, kTeamColours[11]},
        {"placeholder", placeholderImage(), kPlaceholderSide, {kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.image.width, c.side);
        ASSERT_EQ(c.image.height, c.side);
        ASSERT_EQ(c.image.pixels.size(), size_t{c.side} * c.side * 4);
        for (uint32_t y = 0; y < c.side; ++y)
            for (uint32_t x = 0; x < c.side; ++x) {
                const Pixel p = at(c.image, x, y);
                // The inner parentheses keep the commas inside the braces from splitting the
                // macro's argument.
                ASSERT_EQ((Rgb{p.r, p.g, p.b}), c.colour) << x << "," << y;
                ASSERT_EQ(p.a, 255) << x << "," << y;
            }
    }
}

TEST(TeamColour, GlowIsASoftRoundSpotOfTheColour) {
    const RgbaImage glow = teamGlowImage(5);
    const uint32_t n = kTeamGlowSide, mid = n / 2;
    ASSERT_EQ(glow.width, n);
    ASSERT_EQ(glow.height, n);
    ASSERT_EQ(glow.pixels.size(), size_t{n} * n * 4);

    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const Pixel p = at(glow, x, y);
            ASSERT_EQ((Rgb{p.r, p.g, p.b}), kTeamColours[5]) << x << "," << y;
            // Round: the same at the mirrored and the transposed pixel.
            ASSERT_EQ(p.a, at(glow, n - 1 - x, y).a) << x << "," << y;
            ASSERT_EQ(p.a, at(glow, x, n - 1 - y).a) << x << "," << y;
            // Swapping x and y stays inside the image only because it was asserted to be square.
            ASSERT_EQ(p.a, at(glow, y, x).a) << x << "," << y;
        }

    // With an even side no single pixel is the centre; mid - 1 and mid mirror each other, so all
    // four around it must be opaque.
    for (uint32_t x : {mid - 1, mid})
        for (uint32_t y : {mid - 1, mid})
            EXPECT_EQ(at(glow, x, y).a, 255) << "centre " << x << "," << y;
    for (uint32_t x : {0u, n - 1})
        for (uint32_t y : {0u, n - 1})
            EXPECT_EQ(at(glow, x, y).a, 0) << "corner " << x << "," << y;
    EXPECT_LE(at(glow, n - 1, mid).a, 4) << "the edge";

    // Falling all the way from the centre to the edge, through values in between (soft, not a disc).
    bool between = false;
    for (uint32_t x = mid; x + 1 < n; ++x) {
        EXPECT_GE(at(glow, x, mid).a, at(glow, x + 1, mid).a) << x;
        // One alpha from 33 to 223 is enough. A hard disc of 255 and 0 would pass the falling
        // check above but leave this false.
        between |= at(glow, x, mid).a > 32 && at(glow, x, mid).a < 224;
    }
    EXPECT_TRUE(between);
}

}  // namespace
}  // namespace tess
