#pragma once
// A player model's animations from a unit's sequences: which sequence plays each of the game's 25
// animations, the frames each part's MD3 holds, and the animation.cfg that numbers them.
//
// The game numbers the frames as if upper and lower shared one timeline (the BOTH_ animations,
// then the TORSO_ ones, then the LEGS_ ones) and subtracts (LEGS_WALKCR.first - TORSO_GESTURE.first)
// from every LEGS_ line, since lower.md3 holds only the BOTH_ and LEGS_ frames and upper.md3 only
// the BOTH_ and TORSO_ frames. So TORSO_GESTURE's frames come first among the torso's and
// LEGS_WALKCR's first among the legs'.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/refusal.h"
#include "model/mdx_document.h"

namespace tess {

enum class PlayerAnim : int32_t {
    BothDeath1, BothDead1, BothDeath2, BothDead2, BothDeath3, BothDead3,
    TorsoGesture, TorsoAttack, TorsoAttack2, TorsoDrop, TorsoRaise, TorsoStand, TorsoStand2,
    LegsWalkCrouched, LegsWalk, LegsRun, LegsBack, LegsSwim, LegsJump, LegsLand, LegsJumpBack, LegsLandBack,
    LegsIdle, LegsIdleCrouched, LegsTurn,
};
inline constexpr size_t kPlayerAnimCount = 25;

// "BOTH_DEATH1", ... as the game's source names them.
const char* playerAnimName(PlayerAnim anim);
// The animation of that name (any letter case); nullopt for none.
std::optional<PlayerAnim> findPlayerAnim(std::string_view name);
// Whether --anim may choose the animation's sequence: all but the BOTH_DEADn, the last frame of
// their BOTH_DEATHn.
bool choosablePlayerAnim(PlayerAnim anim);

// --anim GAME_ANIM=SEQUENCE: the sequence (by name, matched as attachment names are, or by index)
// that plays the animation instead of the one its name would choose.
struct AnimOverride {
    std::string anim;
    std::string sequence;
};

// A run of frames in a part's MD3: the sequence sampled at frameCount evenly spaced times.
struct PlayerClip {
    int32_t sequence = 0;
    int32_t frameCount = 1;
};

// One line of animation.cfg.
struct PlayerAnimLine {
    int32_t firstFrame = 0;     // on the shared timeline
    int32_t frameCount = 1;     // negative: played backwards
    int32_t loopingFrames = 0;  // 0: played once
    int32_t framesPerSecond = 15;
    int32_t sequence = 0;       // the sequence it shows
};

struct PlayerAnimations {
    // lower.md3 holds bothClips then legsClips, upper.md3 bothClips then torsoClips.
    std::vector<PlayerClip> bothClips, torsoClips, legsClips;
    std::array<PlayerAnimLine, kPlayerAnimCount> lines{};
    std::vector<std::string> mapping;  // one sentence per animation: what plays it, for the report
    std::string error;                 // a model without sequences, an override naming nothing
    Refusal refusal = Refusal::None;   // CannotFit or UnknownChoice with an error
};

// Fixed frame counts the game syncs the first-person weapon to.
inline constexpr int32_t kAttackFrames = 6, kDropFrames = 5, kRaiseFrames = 4;
// The most frames a clip is sampled to; a longer sequence is sampled more sparsely.
inline constexpr int32_t kMaxClipFrames = 120;

PlayerAnimations planPlayerAnimations(const MdxDocument& model, const std::vector<AnimOverride>& overrides);

// animation.cfg: sex and footsteps, then the 25 lines in the game's order, each with its name.
std::string playerAnimationCfg(const MdxDocument& model, const PlayerAnimations& plan);

}  // namespace tess
