/*
 * Holds the player colours and names, and paints small RGBA images from them. The solid squares
 * share one fill routine, while the glow computes its alpha pixel by pixel. Lookups by team number
 * go through clampTeam, so no number can index outside the tables.
 */
#include "team_colour.h"

#include <algorithm>
#include <cmath>

namespace tess {

// The index is the team number, and kNames in teamName follows the same order, so the two must
// change together.
const std::array<Rgb, kTeamCount> kTeamColours = {{
    {0xFF, 0x03, 0x03},  // red
    {0x00, 0x42, 0xFF},  // blue
    {0x1C, 0xE6, 0xB9},  // teal
    {0x54, 0x00, 0x81},  // purple
    {0xFF, 0xFC, 0x01},  // yellow
    {0xFE, 0x8A, 0x0E},  // orange
    {0x20, 0xC0, 0x00},  // green
    {0xE5, 0x5B, 0xB0},  // pink
    {0x95, 0x96, 0x97},  // grey
    {0x7E, 0xBF, 0xF1},  // light blue
    {0x10, 0x62, 0x46},  // dark green
    {0x4E, 0x2A, 0x04},  // brown
}};

bool isTeamNumber(int team) { return team >= 0 && team < kTeamCount; }

int clampTeam(int team) { return std::clamp(team, 0, kTeamCount - 1); }

const char* teamName(int team) {
    static constexpr const char* kNames[kTeamCount] = {"Red",    "Blue",  "Teal", "Purple",     "Yellow",     "Orange",
                                                       "Green",  "Pink",  "Gray", "Light Blue", "Dark Green", "Brown"};
    return kNames[clampTeam(team)];
}

// Team -1 gives the first colour, and 12 gives the last.
Rgb teamColour(int team) { return kTeamColours[static_cast<size_t>(clampTeam(team))]; }

namespace {

RgbaImage solid(uint32_t side, Rgb colour) {
    RgbaImage image{side, side, {}};
    image.pixels.reserve(size_t{side} * side * 4);
    for (uint32_t i = 0; i < side * side; ++i)
        image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b, 255});
    return image;
}

}  // namespace

RgbaImage teamColourImage(int team) { return solid(kTeamColourSide, teamColour(team)); }

RgbaImage placeholderImage() { return solid(kPlaceholderSide, {kPlaceholderGrey, kPlaceholderGrey, kPlaceholderGrey}); }

RgbaImage teamGlowImage(int team) {
    const Rgb colour = teamColour(team);
    RgbaImage image{kTeamGlowSide, kTeamGlowSide, {}};
    image.pixels.reserve(size_t{kTeamGlowSide} * kTeamGlowSide * 4);
    const double radius = kTeamGlowSide / 2.0;
    // A small opaque core, so the pixels around the centre are fully lit whatever the side.
    const double core = 0.1;
    for (uint32_t y = 0; y < kTeamGlowSide; ++y) {
        for (uint32_t x = 0; x < kTeamGlowSide; ++x) {
            // The half steps to the pixel's centre, which keeps the glow symmetric: with radius
            // 16, columns 15 and 16 lie at -0.03125 and 0.03125.
            const double dx = (x + 0.5 - radius) / radius;
            const double dy = (y + 0.5 - radius) / radius;
            // Distance is 0 at the centre and 1 at the inscribed circle. Up to 0.1 the quotient
            // reaches 1 or more and is clamped to full; 0.55 gives about 0.5; from 1 outwards,
            // corners included, it is 0.
            const double t = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) / (1.0 - core), 0.0, 1.0);
            const double alpha = t * t * (3.0 - 2.0 * t);  // smoothstep: no visible ring at either end
            // Only alpha varies; transparent pixels still carry the team's colour, so filtering
            // between neighbours brings in no other hue.
            image.pixels.insert(image.pixels.end(),
                                {colour.r, colour.g, colour.b, static_cast<uint8_t>(std::lround(alpha * 255.0))});
        }
    }
    return image;
}

}  // namespace tess
