#pragma once
// The classic player colours, and the images generated in place of team colour, team glow and
// textures that are missing or cannot be decoded, so that a model always has something to show.
#include <array>
#include <cstdint>

#include "image/texture_image.h"

namespace tess {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Players 0..11, as the game's own team colour images hold them.
inline constexpr int kTeamCount = 12;
extern const std::array<Rgb, kTeamCount> kTeamColours;

// Team numbers outside 0..11 are clamped to the nearest of them: every caller gets a colour, and a
// program that wants to refuse a number checks it with isTeamNumber first.
bool isTeamNumber(int team);
int clampTeam(int team);
Rgb teamColour(int team);
// The player colour's usual name ("Red", "Blue", ... "Brown"), clamped as teamColour is.
const char* teamName(int team);

inline constexpr uint32_t kTeamColourSide = 8;
inline constexpr uint32_t kTeamGlowSide = 32;
inline constexpr uint32_t kPlaceholderSide = 8;
inline constexpr uint8_t kPlaceholderGrey = 128;

// A solid, opaque kTeamColourSide square of the team's colour.
RgbaImage teamColourImage(int team);
// A kTeamGlowSide square of the team's colour whose alpha is opaque at the centre and falls
// smoothly to 0 at the inscribed circle; the corners are fully transparent.
RgbaImage teamGlowImage(int team);
// A solid, opaque mid grey kPlaceholderSide square.
RgbaImage placeholderImage();

}  // namespace tess
