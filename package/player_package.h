#pragma once
// A unit as a Quake III player model: models/players/NAME/ with lower.md3, upper.md3 and head.md3
// (each part in its parent tag's frame), animation.cfg, the three parts' skins for the default, red
// and blue teams, and icon_default.tga; the textures and shader script as the game package has them.
#include <memory>
#include <string>
#include <vector>

#include "package/package.h"
#include "package/player_animations.h"

namespace tess {

struct PlayerPackageOptions {
    // The player's name; models/players/NAME/ after packageName makes it safe.
    std::string name;
    // Textures, team and model path as for a game package; of its gameReady, the geosets and the
    // visibility baking count (the sequences and tags are the player's).
    PackageOptions package;
    std::vector<AnimOverride> animations;  // --anim
    std::string splitBones;                // --split-bones HEAD,CHEST; empty: the attachments' bones
    // Positions are multiplied by `scale`; 0: by what makes the standing pose `height` units tall.
    double scale = 0;
    double height = 56;
};

struct PlayerPackage {
    // report: ok or why not, every part's warnings once, lower's figures and fittings, the clips
    // of lower and upper (each once); the files.
    Package package;
    std::vector<std::string> mapping;  // which sequence plays each game animation
    double scale = 1;                  // the scale the parts were written at
    std::array<int32_t, 3> frames{};   // lower, upper, head
    std::array<int32_t, 3> triangles{};
};

// The player's height is measured from the lowest to the highest vertex its standing pose draws
// (the first frame of the sequence TORSO_STAND plays); the lowest is placed at z = -24, where the
// game puts a player's feet.
inline constexpr double kPlayerFeet = -24;

PlayerPackage buildPlayerPackage(const std::shared_ptr<const MdxDocument>& document, const PlayerPackageOptions& options);

}  // namespace tess
