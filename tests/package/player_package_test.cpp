// The player package of the generated humanoid: its files, its parts' tags, and that the parts
// assembled as the game assembles them give the posed unit back.
#include "package/player_package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "anim/animation_state.h"
#include "md3/game_ready_frames.h"
#include "md3/md3_check.h"
#include "tests/md3/game_ready_support.h"
#include "tests/support/humanoid_model.h"

namespace tess {
namespace {

using A = PlayerAnim;

// One MD3 of the package with its tags read beside it. The tags lie frame after frame, so
// upper.md3 with its 3 tags keeps tag 1 of frame 2 at index 2 * 3 + 1 = 7.
struct Part {
    test::ParsedMd3 md3;
    std::vector<md3::Tag> tags;  // frame-major
    int32_t tagCount = 0;
    const md3::Tag& tag(int32_t frame, int32_t index) const { return tags[static_cast<size_t>(frame * tagCount + index)]; }
};

// Finds the file by its exact path, checks it and reads it. The checks are EXPECTs because an
// ASSERT needs a function that returns void.
Part readPart(const Package& package, const std::string& path) {
    Part part;
    for (const PackageFile& f : package.files) {
        if (f.path != path) continue;
        EXPECT_TRUE(checkMd3(f.bytes).clean()) << path;
        part.md3 = test::parseMd3(f.bytes);
        // The MD3 header holds the number of tags per frame at byte 80 and the offset of the first
        // tag at byte 96.
        part.tagCount = md3::readI32(f.bytes, 80);
        const uint32_t at = md3::readU32(f.bytes, 96);
        // The table holds tagCount tags for each frame; the product is taken in 64 bits so that it
        // cannot overflow an int32.
        for (int64_t i = 0; i < int64_t{part.tagCount} * part.md3.frameCount; ++i)
            part.tags.push_back(md3::readTag(f.bytes, at + md3::kTagSize * static_cast<uint64_t>(i)));
    }
    EXPECT_GT(part.md3.frameCount, 0) << path;
    return part;
}

// The tag's origin plus v measured along the tag's three axes. With unit axes and the origin (0,
// 0, 10), the point (1, 2, 3) goes to (1, 2, 13). For nested tags the innermost is applied first.
std::array<double, 3> placedOnTag(const md3::Tag& tag, const std::array<double, 3>& v) {
    std::array<double, 3> out{};
    for (int k = 0; k < 3; ++k) out[k] = tag.origin[k] + v[0] * tag.axis[0][k] + v[1] * tag.axis[1][k] + v[2] * tag.axis[2][k];
    return out;
}

// Builds the package once for each test and keeps what is needed to pose the source unit
// independently, so that the written parts can be compared with it.
class HumanoidPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        document = test::load(test::humanoidMdx());
        PlayerPackageOptions options;
        options.name = "Soldier";
        player = buildPlayerPackage(document, options);
        // A fatal failure here keeps the test body from running on a package that was not built.
        ASSERT_TRUE(player.package.report.ok) << player.package.report.error;
        // The plan is made again from the document; the tests take from it the sequence and the
        // frames behind each animation, so it has to agree with the plan the package was built
        // from.
        plan = planPlayerAnimations(*document, {});
        // The floor is the lowest bind-pose vertex, not the lowest of each posed frame: the offset
        // stays the same through an animation, and a pose that rises or sinks still shows as such.
        lowest = 1e300;
        for (const Geoset& g : document->geosets)
            for (const GeosetVertex& v : g.bindVertices) lowest = std::min(lowest, double{v.position[2]});
    }

    // Every vertex of the unit posed in the sequence's frame j of `count`, placed as the player is.
    std::vector<std::pair<std::array<float, 2>, std::array<double, 3>>> posedUnit(int32_t sequence, int32_t count, int32_t j) {
        // A new state for each call, since posing expects times that do not go back; callers may
        // then ask for frames in any order.
        AnimationState state(document);
        const Sequence& s = document->sequences[static_cast<size_t>(sequence)];
        state.selectSequence(sequence);
        state.poseAtTime(md3::sampleTime(s.start, s.end, count, j));
        std::vector<std::pair<std::array<float, 2>, std::array<double, 3>>> out;
        // The lowest bind vertex lands on kPlayerFeet. At a scale of 56/96, one that is 96 higher
        // lands 56 above it.
        for (size_t g = 0; g < state.vertices.size(); ++g)
            for (const GeosetVertex& v : state.vertices[g])
                out.push_back({{v.texCoord[0], v.texCoord[1]},
                               {v.position[0] * player.scale, v.position[1] * player.scale,
                                (v.position[2] - lowest) * player.scale + kPlayerFeet}});
        return out;
    }

    // The largest distance from a vertex of the part, placed by `place`, to the unit's vertex of the
    // same texture coordinates nearest to it.
    template <class Place>
    double farthest(const Part& part, int32_t frame, int32_t sequence, int32_t count, int32_t j, Place place) {
        // The unit's vertices are matched by texture coordinates because a part holds only some of
        // them and numbers them its own way. Several may share the same coordinates, hence the
        // search for the nearest.
        const auto unit = posedUnit(sequence, count, j);
        double worst = 0;
        for (const test::ParsedSurface& s : part.md3.surfaces)
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                // MD3 positions are whole steps of 1/64, so a stored 96 is 1.5 units.
                const auto& q = s.at(frame, v);
                const std::array<double, 3> world = place({q[0] / 64.0, q[1] / 64.0, q[2] / 64.0});
                // If no vertex of the unit has exactly these coordinates, this stays at 1e300 and
                // the caller's tolerance fails.
                double best = 1e300;
                for (const auto& [st, p] : unit)
                    if (st[0] == s.st[static_cast<size_t>(v)][0] && st[1] == s.st[static_cast<size_t>(v)][1])
                        best = std::min(best, std::hypot(world[0] - p[0], world[1] - p[1], world[2] - p[2]));
                worst = std::max(worst, best);
            }
        return worst;
    }

    const PlayerAnimLine& line(A a) const { return plan.lines[static_cast<size_t>(a)]; }

    std::shared_ptr<const MdxDocument> document;
    PlayerPackage player;
    PlayerAnimations plan;
    double lowest = 0;
};

TEST_F(HumanoidPlayer, WritesThePlayersFiles) {
    // The name was given as "Soldier", while the paths are expected in lower case.
    std::set<std::string> paths;
    for (const PackageFile& f : player.package.files) paths.insert(f.path);
    for (const char* name : {"lower.md3", "upper.md3", "head.md3", "animation.cfg", "icon_default.tga", "lower_default.skin",
                             "upper_default.skin", "head_default.skin", "lower_red.skin", "upper_blue.skin", "head_red.skin"})
        EXPECT_TRUE(paths.count(std::string("models/players/soldier/") + name)) << name;
    const Part lower = readPart(player.package, "models/players/soldier/lower.md3");
    const Part upper = readPart(player.package, "models/players/soldier/upper.md3");
    const Part head = readPart(player.package, "models/players/soldier/head.md3");
    // The count is asserted before the tags are indexed. The order matters too: the other tests
    // take tag_torso of lower and tag_head of upper by index 0.
    ASSERT_EQ(lower.tagCount, 1);
    EXPECT_EQ(lower.tags[0].name, "tag_torso");
    ASSERT_EQ(upper.tagCount, 3);
    EXPECT_EQ(upper.tags[0].name, "tag_head");
    EXPECT_EQ(upper.tags[1].name, "tag_weapon");
    EXPECT_EQ(upper.tags[2].name, "tag_torso");
    ASSERT_EQ(head.tagCount, 1);
    EXPECT_EQ(head.tags[0].name, "tag_head");
    EXPECT_EQ(head.md3.frameCount, 1);
    // A player's size: the unit's feet at -24, 56 units tall.
    double lo = 1e300;
    // Lower is the root of the assembly, so its coordinates need no tag to be compared with the
    // floor.
    for (const test::ParsedSurface& s : lower.md3.surfaces)
        for (int32_t v = 0; v < s.vertexCount; ++v) lo = std::min(lo, s.at(0, v)[2] / 64.0);
    EXPECT_NEAR(lo, -24, 1.0 / 64);
    EXPECT_NEAR(player.scale, 56.0 / 96.0, 1e-9);
    EXPECT_EQ(lower.md3.frameCount, player.frames[0]);
    EXPECT_EQ(upper.md3.frameCount, player.frames[1]);
}

TEST_F(HumanoidPlayer, AssembledOnTheirTagsThePartsAreThePosedUnit) {
    const Part lower = readPart(player.package, "models/players/soldier/lower.md3");
    const Part upper = readPart(player.package, "models/players/soldier/upper.md3");
    const Part head = readPart(player.package, "models/players/soldier/head.md3");
    // One step of the stored positions.
    constexpr double kTolerance = 1.0 / 64;
    const auto asIs = [](const std::array<double, 3>& v) { return v; };

    // The deaths: the same frames in both parts.
    const PlayerAnimLine& death = line(A::BothDeath1);
    // Every third frame is enough here, as each comparison poses the whole unit again.
    for (int32_t j = 0; j < death.frameCount; j += 3) {
        SCOPED_TRACE(j);
        const int32_t f = death.firstFrame + j;
        EXPECT_LE(farthest(lower, f, death.sequence, death.frameCount, j, asIs), kTolerance);
        EXPECT_LE(farthest(upper, f, death.sequence, death.frameCount, j,
                           [&](const std::array<double, 3>& v) { return placedOnTag(lower.tag(f, 0), v); }),
                  kTolerance);
    }
    // Standing: upper's TORSO_STAND on lower's LEGS_IDLE, which the game numbers after the torso's frames.
    const int32_t skip = line(A::LegsWalkCrouched).firstFrame - line(A::TorsoGesture).firstFrame;
    const PlayerAnimLine& torso = line(A::TorsoStand);
    const PlayerAnimLine& legs = line(A::LegsIdle);
    // Both halves are compared with a single posed unit, which only makes sense if they show the
    // same sequence.
    ASSERT_EQ(torso.sequence, legs.sequence);
    for (int32_t j = 0; j < torso.frameCount; j += 4) {
        SCOPED_TRACE(j);
        // The legs' line counts the torso-only frames, which lower.md3 does not contain, so they
        // are taken off. If those were 60 frames, a legs line starting at 200 would begin at frame
        // 140 of lower.md3.
        const int32_t fu = torso.firstFrame + j, fl = legs.firstFrame - skip + j;
        EXPECT_LE(farthest(upper, fu, torso.sequence, torso.frameCount, j,
                           [&](const std::array<double, 3>& v) { return placedOnTag(lower.tag(fl, 0), v); }),
                  kTolerance);
    }
    // The head, on upper's tag_head, on lower's tag_torso, in Stand's first frame (its only one).
    const int32_t fu = torso.firstFrame, fl = legs.firstFrame - skip;
    // The tolerance doubles because the head passes through two tags, and the rounding of both
    // parts adds up.
    EXPECT_LE(farthest(head, 0, torso.sequence, torso.frameCount, 0,
                       [&](const std::array<double, 3>& v) {
                           return placedOnTag(lower.tag(fl, 0), placedOnTag(upper.tag(fu, 0), v));
                       }),
              2 * kTolerance);
}

TEST_F(HumanoidPlayer, ABuildingIsRefused) {
    // A copy, because the fixture's document is const. Without attachments nothing marks the head
    // and chest, and no bones are named in the options instead.
    MdxDocument building = *document;
    building.attachments.clear();
    PlayerPackageOptions options;
    options.name = "tower";
    const PlayerPackage refused = buildPlayerPackage(std::make_shared<const MdxDocument>(building), options);
    EXPECT_FALSE(refused.package.report.ok);
    EXPECT_NE(refused.package.report.error.find("--split-bones"), std::string::npos);
    EXPECT_TRUE(refused.package.files.empty());
}

// A part the game never shows (a geoset animation hides it in every sequence) sizes nothing: the
// assembled standing pose draws 56 units from the floor up, as without it, and the part itself
// is collapsed in every frame.
TEST(PlayerSize, FromWhatTheStandingPoseDraws) {
    const auto document = test::load(test::humanoidMdx(true));
    PlayerPackageOptions options;
    options.name = "ghost";
    const PlayerPackage player = buildPlayerPackage(document, options);
    ASSERT_TRUE(player.package.report.ok) << player.package.report.error;
    EXPECT_NEAR(player.scale, 56.0 / 96.0, 1e-9);
    const Part lower = readPart(player.package, "models/players/ghost/lower.md3");
    const Part upper = readPart(player.package, "models/players/ghost/upper.md3");
    const Part head = readPart(player.package, "models/players/ghost/head.md3");
    const PlayerAnimations plan = planPlayerAnimations(*document, {});
    const auto line = [&](A a) { return plan.lines[static_cast<size_t>(a)]; };
    const int32_t fu = line(A::TorsoStand).firstFrame;
    const int32_t fl = line(A::LegsIdle).firstFrame - (line(A::LegsWalkCrouched).firstFrame - line(A::TorsoGesture).firstFrame);
    // Starts inverted, so the first corner sets both ends; the three calls of add below then widen
    // the same range.
    double lo = 1e300, hi = -1e300;
    // The corners of the triangles drawn in the frame, placed as the game places the part.
    const auto add = [&](const Part& part, int32_t frame, const std::function<std::array<double, 3>(const std::array<double, 3>&)>& place) {
        for (const test::ParsedSurface& s : part.md3.surfaces) {
            // The hidden geoset's surfaces are recognised by their name; for the others the loop
            // below does not run.
            const bool ghost = s.name.starts_with("mesh2");
            for (int32_t f = 0; f < part.md3.frameCount && ghost; ++f)
                EXPECT_EQ(s.at(f, s.triangles[0][0]), s.at(f, s.triangles[0][1])) << "the hidden part collapses";
            for (const auto& t : s.triangles) {
                // A triangle with all its corners in one point draws nothing, and its point must
                // not stretch the measured height.
                if (s.at(frame, t[0]) == s.at(frame, t[1]) && s.at(frame, t[1]) == s.at(frame, t[2])) continue;
                for (int32_t v : t) {
                    const auto& q = s.at(frame, v);
                    const double z = place({q[0] / 64.0, q[1] / 64.0, q[2] / 64.0})[2];
                    lo = std::min(lo, z), hi = std::max(hi, z);
                }
            }
        }
    };
    // Every shader a skin names is an image of the package or a block of its script, whichever part
    // uses it.
    std::map<std::string, std::string> files;
    for (const PackageFile& f : player.package.files) files[f.path].assign(f.bytes.begin(), f.bytes.end());
    for (const char* part : {"lower", "upper", "head"}) {
        std::istringstream skin(files[std::string("models/players/ghost/") + part + "_default.skin"]);
        for (std::string entry; std::getline(skin, entry);) {
            // The shader follows the first comma. In a line without one, npos + 1 wraps to 0 and
            // the whole line is taken.
            const std::string shader = entry.substr(entry.find(',') + 1);
            // The newline and brace after the name make it the head of a block, so a name that
            // merely begins a longer one does not match.
            EXPECT_TRUE(files.count(shader) || files["scripts/ghost.shader"].find(shader + "\n{") != std::string::npos)
                << part << ": " << shader;
        }
    }
    add(lower, fl, [](const std::array<double, 3>& v) { return v; });
    add(upper, fu, [&](const std::array<double, 3>& v) { return placedOnTag(lower.tag(fl, 0), v); });
    add(head, 0, [&](const std::array<double, 3>& v) { return placedOnTag(lower.tag(fl, 0), placedOnTag(upper.tag(fu, 0), v)); });
    EXPECT_NEAR(lo, kPlayerFeet, 2.0 / 64);
    // Both ends may be off by the 2/64 allowed for the floor, so their difference gets twice that.
    EXPECT_NEAR(hi - lo, 56, 4.0 / 64);
}

}  // namespace
}  // namespace tess
