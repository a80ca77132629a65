#pragma once
// A small generated humanoid for the player-model tests and the bundled second sample: legs, a chest,
// arms, a head and a sword in the right hand, about 100 units tall, facing +x; sequences Stand, Walk,
// Attack and Death; attachments "Head Ref", "Chest Ref", "Weapon Ref" and "Origin Ref". Its skin is
// a BLP the model names (Textures\Humanoid.blp); the chest shows the team colour beneath the skin.
//
// Built from exact arithmetic and a sine of its own, so the bytes are the same on every machine.
#include <cstdint>
#include <vector>

#include "image/texture_image.h"

namespace tess::test {

// hiddenGhost: also a geoset the game never shows (a geoset animation hides it in every sequence):
// a box from 20 units below the feet to 300 above them on the pelvis, which sizes nothing, with a
// material of its own that needs a shader script.
std::vector<uint8_t> humanoidMdx(bool hiddenGhost = false);
// 32 x 32, palette colours only (for a palette BLP), transparent where the chest's team colour shows.
RgbaImage humanoidSkin();

}  // namespace tess::test
