// Tags from attachment points: their names, and where they stand in every frame of the game-ready
// file against the posed vertices of the same model.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_ready_support.h"
#include "export/attachment_tags.h"
#include "md3/game_ready.h"
#include "md3/md3_format.h"
#include "export/tag_names.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

using test::MdxBuilder;

// Outer spaces and letter case do not matter. The game's names lose their "Ref", and chest becomes
// torso. Other names keep it: they are lowercased, and a run of spaces, with or without a lone
// hyphen inside, becomes one underscore. A hyphen without spaces stays, as in "tag_medium-ref".
TEST(TagNames, TheGameNamesAndTheRest) {
    const struct {
        const char* attachment;
        const char* tag;
    } cases[] = {
        {"Weapon Ref", "tag_weapon"},       {"Head - Ref", "tag_head"},         {"head ref", "tag_head"},
        {"Chest Ref", "tag_torso"},         {" Origin Ref ", "tag_origin"},      {"OverHead Ref ", "tag_overhead"},
        {"Hand Right Ref ", "tag_hand_right_ref"}, {"Sprite  First Ref", "tag_sprite_first_ref"},
        {"Foot - Left - Ref", "tag_foot_left_ref"}, {"Medium-Ref", "tag_medium-ref"},
    };
    for (const auto& c : cases) EXPECT_EQ(tagNameFor(c.attachment), c.tag) << c.attachment;
}

MdxDocument withAttachments(std::initializer_list<const char*> names) {
    MdxDocument model;
    for (const char* name : names) model.attachments.emplace_back().node.name = name;
    return model;
}

// Writes each choice as name@index, the index being the attachment's place in model.attachments,
// so one comparison covers names, order and source.
std::vector<std::string> names(const TagSelection& s) {
    std::vector<std::string> out;
    for (const TagChoice& c : s.tags) out.push_back(c.name + "@" + std::to_string(c.attachment));
    return out;
}

TEST(TagNames, RenamesComeFirstThenTheGameNamesAndEveryNameOnce) {
    const MdxDocument model = withAttachments({"Hand Left Ref", "Weapon Ref", "Head Ref", "Head - Ref ", "Chest Ref"});
    // The game's names come first in attachment order, then the rest, so attachment 0 ends up
    // last. The second head would repeat a name and gets "_2".
    EXPECT_EQ(names(chooseTags(model, {})),
              (std::vector<std::string>{"tag_weapon@1", "tag_head@2", "tag_head_2@3", "tag_torso@4", "tag_hand_left_ref@0"}));
    // The first --tag for an attachment renames its tag, a second adds one at the same point.
    const TagSelection renamed = chooseTags(model, {{"tag_flag", "hand left ref"}, {"tag_weapon", " HAND LEFT REF"},
                                                    {"tag_chest", "Chest Ref"}});
    // Requested tags lead, in the order given, and match attachments without regard to case or
    // outer spaces. Since tag_weapon is already taken at attachment 0, the real weapon point
    // becomes tag_weapon_2. The chest has been renamed, so no tag_torso follows.
    EXPECT_EQ(names(renamed), (std::vector<std::string>{"tag_flag@0", "tag_weapon@0", "tag_chest@4", "tag_weapon_2@1",
                                                        "tag_head@2", "tag_head_2@3"}));
    EXPECT_TRUE(renamed.error.empty());
    EXPECT_NE(chooseTags(model, {{"tag_x", "Hand Ref"}}).error.find("Hand Ref"), std::string::npos);
}

TEST(TagNames, AtMostSixteenAndTheRestAreReported) {
    MdxDocument model;
    for (int i = 0; i < 20; ++i) model.attachments.emplace_back().node.name = "Point " + std::to_string(i);
    model.attachments[19].node.name = "Weapon Ref";
    const TagSelection s = chooseTags(model, {});
    ASSERT_EQ(s.tags.size(), 16u);
    EXPECT_EQ(s.tags[0].name, "tag_weapon");
    // The weapon point, last in the model, takes the first place and leaves 15 for Point 0 to
    // Point 14. Point 15 to Point 18 are the four left out.
    ASSERT_EQ(s.warnings.size(), 4u);
    EXPECT_NE(s.warnings[0].text.find("Point 15"), std::string::npos);

    model.attachments.resize(16);  // the limit itself: every one has its tag
    const TagSelection sixteen = chooseTags(model, {});
    EXPECT_EQ(sixteen.tags.size(), 16u);
    EXPECT_TRUE(sixteen.warnings.empty());
}

// A tag's name is kept up to the 63 characters its field holds.
TEST(TagNames, NamesOfSixtyFourCharactersAreCut) {
    const MdxDocument model = withAttachments({"Chest Ref"});
    // Both lengths end in the same 63-character name; only the longer one is cut and so warned
    // about.
    for (const size_t length : {size_t{63}, size_t{64}}) {
        const TagSelection s = chooseTags(model, {{std::string(length, 't'), "Chest Ref"}});
        ASSERT_EQ(s.tags.size(), 1u);
        EXPECT_EQ(s.tags[0].name, std::string(63, 't')) << length;
        EXPECT_EQ(s.warnings.size(), length == 64 ? 1u : 0u) << length;
    }
}

// A bone "Root" at the origin, its child "Arm" pivoting at (10, 0, 5), and the attachment at
// (20, 0, 5) on the arm; a triangle with a corner at the attachment's pivot and its other corners 8
// units along x and y rides on the arm, so its posed corners show where the tag must be.
struct Case {
    const char* name;
    // An empty optional leaves the node without that track.
    std::optional<test::QuaternionTrack> armRotation;
    std::optional<test::VectorTrack> rootScaling;
    std::optional<test::ScalarTrack> visibility;
};

test::QuaternionTrack turnAboutZ(float degrees) {
    // A rotation quaternion holds the sine and cosine of half the angle, hence 360 and not 180: 90
    // degrees gives h = 0.785 and the key (0, 0, 0.707, 0.707) at the end of the sequence.
    const float h = degrees * static_cast<float>(std::numbers::pi) / 360.f;
    return {.keys = {{0, {0, 0, 0, 1}}, {1000, {0, 0, std::sin(h), std::cos(h)}}}};
}

std::vector<uint8_t> armModel(const Case& c) {
    // The three vertices use group 0, whose single entry is object 1, the arm, so they move with
    // that bone alone.
    test::GeosetDesc g{.vertices = {{20, 0, 5}, {28, 0, 5}, {20, 8, 5}},
                       .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                       .uvs = {{0, 0}, {1, 0}, {0, 1}},
                       .indices = {0, 1, 2},
                       .vertexGroups = {0, 0, 0},
                       .matrixGroups = {{1}}};
    // Pivots are listed by objectId: Root 0, Arm 1, attachment 2. The last one must equal the
    // triangle's first vertex, or the tag and the corner would part as the arm turns.
    return MdxBuilder()
        .sequences({{.name = "Swing", .start = 0, .end = 1000}})
        .geosets({g})
        .bones({{.name = "Root", .objectId = 0, .scaling = c.rootScaling},
                {.name = "Arm", .objectId = 1, .parentId = 0, .rotation = c.armRotation}})
        .attachments({{.node = {.name = "Hand Right Ref ", .objectId = 2, .parentId = 1}, .visibility = c.visibility}})
        .pivots({{0, 0, 0}, {10, 0, 5}, {20, 0, 5}})
        .build();
}

std::vector<md3::Tag> readTags(std::span<const uint8_t> md3) {
    std::vector<md3::Tag> tags;
    // The MD3 header keeps the frame count at byte 76, the tag count at 80 and the offset of the
    // tags at 96. Tags are stored frame after frame, so with one tag per frame the index in the
    // result is the frame number.
    const int32_t frames = md3::readI32(md3, 76), count = md3::readI32(md3, 80);
    const uint32_t at = md3::readU32(md3, 96);
    for (int64_t i = 0; i < int64_t{frames} * count; ++i) tags.push_back(md3::readTag(md3, at + md3::kTagSize * static_cast<uint64_t>(i)));
    return tags;
}

TEST(AttachmentTags, FollowTheVerticesOfTheirParentInEveryFrame) {
    // The scaled case uses the same factor for x and y. The triangle lies in that plane, so its
    // two edges stay at right angles and can still be compared with the tag's axes.
    const Case cases[] = {
        {"still", {}, {}, {}},
        {"rotating parent", turnAboutZ(90), {}, {}},
        {"scaled parent", turnAboutZ(60), test::VectorTrack{.keys = {{0, {1, 1, 1}}, {1000, {2, 2, 3}}}}, {}},
        {"hidden attachment", turnAboutZ(90), {}, test::ScalarTrack{.interpolation = 0, .keys = {{0, {1}}, {500, {0}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameReadyOptions options;
        // With a scale other than 1, origins must shrink with the vertices while the axes keep
        // unit length.
        options.scale = 0.5;
        const GameReadyImage image = buildGameReadyMd3(test::load(armModel(c)), options);
        ASSERT_TRUE(image.report.ok) << image.report.error;
        EXPECT_EQ(image.report.tags, std::vector<std::string>{"tag_hand_right_ref"});
        const test::ParsedMd3 md3 = test::parseMd3(image.md3);
        const std::vector<md3::Tag> tags = readTags(image.md3);
        ASSERT_EQ(tags.size(), static_cast<size_t>(md3.frameCount));
        ASSERT_GE(md3.frameCount, 10);
        const test::ParsedSurface& s = md3.surfaces.at(0);
        int32_t lastVisible = -1;
        for (int32_t f = 0; f < md3.frameCount; ++f) {
            SCOPED_TRACE(f);
            const md3::Tag& tag = tags[static_cast<size_t>(f)];
            EXPECT_EQ(tag.name, "tag_hand_right_ref");
            // Frames spread evenly over 0 to 1000 with the last one at the end, so frame f stands
            // at f * 1000 / (frameCount - 1). Multiplying out keeps the test for time 500 in whole
            // numbers: of 11 frames, frame 5 is the first hidden one.
            const bool hidden = c.visibility && f * 1000 >= 500 * (md3.frameCount - 1);
            if (hidden) {
                // A hidden tag stays where it was last visible while the arm turns on, so it is
                // compared with that earlier tag and the vertex checks are skipped. Frame 0 is
                // visible, so there is one to compare with.
                ASSERT_GE(lastVisible, 0);
                const md3::Tag& kept = tags[static_cast<size_t>(lastVisible)];
                for (int k = 0; k < 3; ++k) EXPECT_EQ(tag.origin[k], kept.origin[k]);
                for (int k = 0; k < 3; ++k) EXPECT_EQ(tag.axis[0][k], kept.axis[0][k]);
                continue;
            }
            lastVisible = f;
            double forward[3], left[3];
            for (int k = 0; k < 3; ++k) {
                // MD3 vertices are whole numbers of 1/64 unit, while a tag's origin is stored as
                // floats; the tolerance covers the rounding.
                const double corner = s.at(f, 0)[k] / 64.0;
                EXPECT_NEAR(tag.origin[k], corner, 1.5 / 64);
                forward[k] = s.at(f, 1)[k] / 64.0 - corner;
                left[k] = s.at(f, 2)[k] / 64.0 - corner;
            }
            // Dividing by the length leaves only the direction. The edges are at least 8 * 0.5 = 4
            // units long, so an error of 1/64 shifts a component by about 0.004, within the 0.01
            // allowed.
            const double fl = std::hypot(forward[0], forward[1], forward[2]), ll = std::hypot(left[0], left[1], left[2]);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(tag.axis[0][k], forward[k] / fl, 0.01);
                EXPECT_NEAR(tag.axis[1][k], left[k] / ll, 0.01);
            }
            // Orthonormal and right-handed: up is forward x left.
            const float* a = tag.axis[0];
            const float* b = tag.axis[1];
            const float up[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(tag.axis[2][k], up[k], 1e-5);
            EXPECT_NEAR(std::hypot(a[0], a[1], a[2]), 1.0, 1e-5);
        }
    }
}

TEST(AttachmentTags, TheSameHooksServeAnotherExportAlike) {
    const auto model = test::load(armModel({"rotating parent", turnAboutZ(90), {}, {}}));
    GameReadyOptions options;
    // The hooks bring their own selection, so the tag is called tag_hand and not by the name made
    // from the attachment.
    options.frameHooks = std::make_shared<AttachmentTagHooks>(*model, chooseTags(*model, {{"tag_hand", "hand right ref"}}));
    const GameReadyImage first = buildGameReadyMd3(model, options);
    const GameReadyImage second = buildGameReadyMd3(model, options);
    ASSERT_TRUE(first.report.ok);
    EXPECT_EQ(first.report.tags, std::vector<std::string>{"tag_hand"});
    // Equal bytes show that the first export leaves nothing in the shared hooks that changes the
    // second.
    EXPECT_EQ(first.md3, second.md3);
}

TEST(AttachmentTags, CanBeLeftOut) {
    GameReadyOptions options;
    options.attachmentTags = false;
    const GameReadyImage without = buildGameReadyMd3(test::load(armModel({"still", {}, {}, {}})), options);
    ASSERT_TRUE(without.report.ok);
    EXPECT_EQ(md3::readI32(without.md3, 80), 0);
    // Byte 100 holds the offset of the surfaces, so equal offsets mean that the tag block takes no
    // space.
    EXPECT_EQ(md3::readU32(without.md3, 96), md3::readU32(without.md3, 100));
    EXPECT_TRUE(without.report.tags.empty());
}

}  // namespace
}  // namespace tess
