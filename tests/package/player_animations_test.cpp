// The player's 25 animations from a unit's sequence names, and the frame numbers animation.cfg gives
// them on the game's shared timeline.
#include "package/player_animations.h"

#include <gtest/gtest.h>

#include <map>

namespace tess {
namespace {

using A = PlayerAnim;

// Lays the sequences end to end with a gap of 1000 between them, so no two share a frame:
// {"Stand", "Walk"} gives Stand 0 to 2000 and Walk 3000 to 4000. Only the exact name "Stand" gets
// the double length; "Stand - 1" and "Stand Ready" last one second.
MdxDocument unit(std::initializer_list<const char*> names) {
    MdxDocument model;
    int32_t start = 0;
    for (const char* name : names) {
        // One second each, two for "Stand": 15 and 30 frames.
        const int32_t length = std::string_view(name) == "Stand" ? 2000 : 1000;
        model.sequences.push_back({.start = start, .end = start + length, .name = name});
        start += length + 1000;
    }
    return model;
}

// A line holds an index into the model's sequences, so the plan must come from this same model and
// have no error before its name can be looked up.
std::string shown(const MdxDocument& model, const PlayerAnimations& plan, A a) {
    return model.sequences[static_cast<size_t>(plan.lines[static_cast<size_t>(a)].sequence)].name;
}

// Every line's frames lie in the part that plays them, once the game subtracts its skip from the
// LEGS_ lines; the weapon animations keep the game's frame counts.
void expectConsistent(const PlayerAnimations& plan) {
    const auto total = [](const std::vector<PlayerClip>& clips) {
        int32_t n = 0;
        for (const PlayerClip& c : clips) n += c.frameCount;
        return n;
    };
    // The frames of each part's file are the shared clips first and its own clips after them.
    // Torso and leg frames therefore both start at `both`, each counted in its own file.
    const int32_t both = total(plan.bothClips), torso = total(plan.torsoClips), legs = total(plan.legsClips);
    const auto& l = plan.lines;
    // The skip is taken from the plan itself, as the distance between the first LEGS_ line and the
    // first TORSO_ line. In the footman's table below it is 87 - 15 = 72, so LEGS_IDLE at 102
    // becomes frame 30 of the legs.
    const int32_t skip = l[static_cast<size_t>(A::LegsWalkCrouched)].firstFrame - l[static_cast<size_t>(A::TorsoGesture)].firstFrame;
    for (size_t i = 0; i < kPlayerAnimCount; ++i) {
        SCOPED_TRACE(playerAnimName(static_cast<A>(i)));
        // A negative count marks a clip played backwards over the same frames, so the range check
        // needs its size only.
        const int32_t n = std::abs(l[i].frameCount);
        ASSERT_GE(n, 1);
        int32_t first = l[i].firstFrame, lo = 0, hi = both;
        // The legs are tested before the torso because their enum values are higher and would also
        // pass the torso's test. The commas keep all three assignments under the one `if`.
        if (i >= static_cast<size_t>(A::LegsWalkCrouched)) first -= skip, lo = both, hi = both + legs;
        else if (i >= static_cast<size_t>(A::TorsoGesture)) lo = both, hi = both + torso;
        EXPECT_GE(first, lo);
        EXPECT_LE(first + n, hi);
        EXPECT_GE(l[i].framesPerSecond, 1);
    }
    // These counts do not follow the length of the sequence: a one-second attack, which would
    // otherwise take 15 frames, still gets 6.
    EXPECT_EQ(l[static_cast<size_t>(A::TorsoAttack)].frameCount, 6);
    EXPECT_EQ(l[static_cast<size_t>(A::TorsoAttack2)].frameCount, 6);
    EXPECT_EQ(l[static_cast<size_t>(A::TorsoDrop)].frameCount, 5);
    EXPECT_EQ(l[static_cast<size_t>(A::TorsoRaise)].frameCount, 4);
    EXPECT_LT(l[static_cast<size_t>(A::LegsBack)].frameCount, 0);
}

TEST(PlayerAnimations, SequenceNamesChooseTheGameAnimations) {
    // Each case lists only the animations whose choice matters to it; the others are checked for
    // their frame ranges alone. The hero lists "Death - 2" before "Death" and still dies first
    // with "Death", so list order does not decide. The later cases show what stands in when a name
    // is absent, such as "Stand" for walking.
    const struct {
        const char* what;
        std::initializer_list<const char*> sequences;
        // Pairs of an animation and a sequence. Both names match in any letter case, spaces around
        // the sequence are ignored, and a number is a zero-based index: "3" picks "Attack", the
        // fourth. An override of BOTH_DEATH2 carries BOTH_DEAD2 with it.
        std::vector<AnimOverride> overrides;
        std::map<A, const char*> expected;
    } cases[] = {
        {"a footman",
         {"Stand", "Stand - 2", "Walk", "Attack - 1", "Attack - 2", "Stand Ready", "Death", "Decay Flesh", "Stand Victory"},
         {},
         {{A::BothDeath1, "Death"}, {A::BothDead1, "Death"}, {A::BothDeath3, "Death"}, {A::TorsoGesture, "Stand Victory"},
          {A::TorsoAttack, "Attack - 1"}, {A::TorsoAttack2, "Attack - 2"}, {A::TorsoStand, "Stand"},
          {A::TorsoStand2, "Stand Ready"}, {A::TorsoDrop, "Stand"}, {A::LegsWalk, "Walk"}, {A::LegsRun, "Walk"},
          {A::LegsBack, "Walk"}, {A::LegsWalkCrouched, "Walk"}, {A::LegsIdle, "Stand"}, {A::LegsJump, "Stand"}}},
        {"a hero",
         {"Stand - 1", "Stand - 2", "Walk", "Attack", "Spell", "Death - 2", "Death", "Death - 3", "Dissipate"},
         {},
         {{A::BothDeath1, "Death"}, {A::BothDeath2, "Death - 2"}, {A::BothDead2, "Death - 2"}, {A::BothDeath3, "Death - 3"},
          {A::TorsoGesture, "Spell"}, {A::TorsoAttack, "Attack"}, {A::TorsoAttack2, "Attack"}, {A::TorsoStand, "Stand - 1"},
          {A::TorsoStand2, "Stand - 1"}, {A::LegsIdle, "Stand - 1"}}},
        {"a unit that cannot walk",
         {"Birth", "Stand", "Death", "Spell Throw"},
         {},
         {{A::LegsWalk, "Stand"}, {A::LegsSwim, "Stand"}, {A::TorsoAttack, "Spell Throw"}, {A::TorsoGesture, "Spell Throw"},
          {A::BothDeath2, "Death"}}},
        {"no Stand and no Death",
         {"Walk", "Attack Slam", "Swim"},
         {},
         {{A::TorsoStand, "Walk"}, {A::BothDeath1, "Walk"}, {A::TorsoAttack, "Attack Slam"}, {A::LegsSwim, "Swim"}}},
        {"overrides",
         {"Stand", "Walk", "Walk Fast", "Attack", "Death"},
         {{"legs_run", "walk fast"}, {"TORSO_GESTURE", "3"}, {"BOTH_DEATH2", " Attack "}},
         {{A::LegsRun, "Walk Fast"}, {A::LegsWalk, "Walk"}, {A::TorsoGesture, "Attack"}, {A::BothDeath2, "Attack"},
          {A::BothDead2, "Attack"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MdxDocument model = unit(c.sequences);
        const PlayerAnimations plan = planPlayerAnimations(model, c.overrides);
        // Has to come before `shown`, which indexes the model with the plan's sequences. A failure
        // here ends the whole test, so later cases do not run.
        ASSERT_TRUE(plan.error.empty()) << plan.error;
        for (const auto& [a, name] : c.expected) EXPECT_EQ(shown(model, plan, a), name) << playerAnimName(a);
        expectConsistent(plan);
        EXPECT_EQ(plan.mapping.size(), kPlayerAnimCount);
    }
}

TEST(PlayerAnimations, TheFootmansFrameTable) {
    const MdxDocument model = unit({"Stand", "Walk", "Attack - 1", "Attack - 2", "Stand Ready", "Death", "Stand Victory"});
    const PlayerAnimations plan = planPlayerAnimations(model, {});
    ASSERT_TRUE(plan.error.empty());
    // Deaths 0..14; the torso from 15: gesture 15, attacks 6 each, Stand 30 frames (drop and raise
    // its first frames), Stand Ready; the legs after the torso's 72 frames, from 87: Walk, then Stand.
    const std::string expected[kPlayerAnimCount] = {
        "0 15 0 14",  "14 1 0 14",  "0 15 0 14",  "14 1 0 14",  "0 15 0 14",  "14 1 0 14",  "15 15 0 14",
        "30 6 0 15",  "36 6 0 15",  "42 5 0 15",  "42 4 0 15",  "42 30 30 15", "72 15 15 14", "87 15 15 14",
        "87 15 15 14", "87 15 15 14", "87 -15 15 14", "87 15 15 14", "102 30 0 15", "102 30 0 15", "102 30 0 15",
        "102 30 0 15", "102 30 30 15", "102 30 30 15", "87 15 15 14",
    };
    // The four numbers are first frame, frame count, looping frames and frames per second. Fifteen
    // frames over one second have 14 steps between them, hence 14; Stand's 30 frames have 29 steps
    // in two seconds, 14.5, shown as 15. BOTH_DEAD1 is "14 1", the last frame of the death at 0 to
    // 14.
    for (size_t i = 0; i < kPlayerAnimCount; ++i) {
        const PlayerAnimLine& l = plan.lines[i];
        EXPECT_EQ(std::to_string(l.firstFrame) + " " + std::to_string(l.frameCount) + " " + std::to_string(l.loopingFrames) +
                      " " + std::to_string(l.framesPerSecond),
                  expected[i])
            << playerAnimName(static_cast<A>(i));
    }
    const std::string cfg = playerAnimationCfg(model, plan);
    // The leading newline ties the match to the start of a line, so a first frame such as 30
    // cannot match by its last digit. The comment after the numbers names the animation and its
    // sequence.
    EXPECT_NE(cfg.find("\n0\t15\t0\t14\t// BOTH_DEATH1 (Death)\n"), std::string::npos) << cfg;
    // The file carries the shared timeline's number, 87, with the skip still in it, because the
    // game does the subtraction.
    EXPECT_NE(cfg.find("\n87\t15\t15\t14\t// LEGS_TURN (Walk)\n"), std::string::npos) << cfg;
    EXPECT_NE(plan.mapping[static_cast<size_t>(A::LegsBack)].find("backwards"), std::string::npos);
}

TEST(PlayerAnimations, RefusesWhatCannotBePlayed) {
    EXPECT_NE(planPlayerAnimations(MdxDocument{}, {}).error.find("no sequences"), std::string::npos);
    const MdxDocument model = unit({"Stand"});
    EXPECT_NE(planPlayerAnimations(model, {{"LEGS_FLY", "Stand"}}).error.find("LEGS_FLY"), std::string::npos);
    EXPECT_NE(planPlayerAnimations(model, {{"LEGS_RUN", "Run"}}).error.find("no such sequence"), std::string::npos);
    // A BOTH_DEAD pose is the end of its death, so it cannot be given a sequence of its own; the
    // message points to the BOTH_DEATHn line that decides it.
    EXPECT_NE(planPlayerAnimations(model, {{"BOTH_DEAD1", "Stand"}}).error.find("BOTH_DEATHn"), std::string::npos);
}

}  // namespace
}  // namespace tess
