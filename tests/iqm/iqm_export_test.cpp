// The game-ready IQM export of small generated models, read back and posed by the tests' own
// skinning (tests/iqm/iqm_reference.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "iqm/iqm_check.h"
#include "md3/game_ready.h"
#include "md3/md3_format.h"
#include "tests/iqm/iqm_reference.h"
#include "tests/md3/game_ready_support.h"
#include "tests/support/mdx_builder.h"
#include "iqm/iqm_export.h"

namespace tess {
namespace {

using test::MdxBuilder;

// A 4 by 4 square that rises by 1 along y. groups has one entry per vertex, an index into
// matrixGroups, whose entries list the bones of a group: {0, 0, 1, 1} with {{0}, {1}} ties the
// first two vertices to bone 0 and the last two to bone 1.
test::GeosetDesc quad(float x, float z, std::vector<uint8_t> groups, std::vector<std::vector<int32_t>> matrixGroups) {
    test::GeosetDesc g;
    g.vertices = {{x, 0, z}, {x + 4, 0, z}, {x, 4, z + 1}, {x + 4, 4, z + 1}};
    g.normals.assign(4, {0, 0, 1});
    g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    g.vertexGroups = std::move(groups);
    g.indices = {0, 1, 2, 1, 3, 2};
    g.matrixGroups = std::move(matrixGroups);
    return g;
}

// Angles are in radians and axis is 0, 1 or 2 for x, y or z. A quaternion holds half the angle, so
// 0.8 about z becomes (0, 0, sin 0.4, cos 0.4).
test::QuaternionTrack turnAbout(int axis, std::initializer_list<std::pair<int32_t, float>> angles) {
    test::QuaternionTrack t;
    for (const auto& [time, a] : angles) {
        test::Vec4 q{0, 0, 0, std::cos(a / 2)};
        q[static_cast<size_t>(axis)] = std::sin(a / 2);
        t.keys.push_back({time, q});
    }
    return t;
}

// A root that moves, turns about z and grows evenly, and an arm on it that turns about y and
// stretches along x; each vertex follows one bone. Two sequences; the arm carries a weapon.
std::vector<uint8_t> twoBoneModel() {
    // Pivots are listed by objectId: the root at the origin, the arm at (10, 0, 5), the weapon at
    // (14, 2, 6). The second quad's only group names bone 1, so it follows the arm as a whole,
    // while the first quad is split between both bones.
    return MdxBuilder()
        .model("Two")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}, {.name = "Death", .start = 2000, .end = 2600, .nonLooping = 1}})
        .geosets({quad(0, 0, {0, 0, 1, 1}, {{0}, {1}}), quad(10, 5, {0, 0, 0, 0}, {{1}})})
        .bones({{.name = "Root", .objectId = 0,
                 .translation = test::VectorTrack{.keys = {{0, {0, 0, 0}}, {500, {3, 0, 1}}, {1000, {0, 0, 0}}, {2000, {0, 0, 0}}, {2600, {0, -5, 2}}}},
                 .rotation = turnAbout(2, {{0, 0}, {500, 0.8f}, {1000, 0}, {2000, 0}, {2600, -1.2f}}),
                 .scaling = test::VectorTrack{.keys = {{0, {1, 1, 1}}, {500, {1.5f, 1.5f, 1.5f}}, {1000, {1, 1, 1}}, {2000, {1, 1, 1}}}}},
                {.name = "Arm", .objectId = 1, .parentId = 0,
                 .rotation = turnAbout(1, {{0, 0}, {500, -0.6f}, {1000, 0}, {2000, 0.3f}, {2600, 1.0f}}),
                 .scaling = test::VectorTrack{.keys = {{0, {1, 1, 1}}, {500, {2, 1, 1}}, {1000, {1, 1, 1}}, {2000, {1, 1, 1}}, {2600, {0.5f, 1, 1}}}}}})
        .attachments({test::AttachmentDesc{.node = {.name = "Weapon Ref", .objectId = 2, .parentId = 1}}})
        .pivots({{0, 0, 0}, {10, 0, 5}, {14, 2, 6}})
        .build();
}

// Every test below gets its file through here, so each of them also requires that the checker
// finds nothing to report in the export. Both expectations let the test run on, and the image is
// returned even when one fails.
GameReadyIqmImage iqmOf(const std::vector<uint8_t>& mdx, const GameReadyOptions& options = {}) {
    GameReadyIqmImage image = buildGameReadyIqm(test::load(mdx), options);
    EXPECT_TRUE(image.report.ok) << image.report.error;
    const IqmCheckReport check = checkIqm(image.iqm);
    EXPECT_TRUE(check.clean()) << (check.findings.empty() ? "" : check.findings.front().message);
    return image;
}

// Exports the same model both ways: the MD3 stores finished vertex positions for every frame, the
// IQM stores joints and weights that have to be posed first. Agreement between the two shows that
// the joints, the weights and the bind pose fit together.
TEST(IqmExport, PosesTheVerticesWhereTheGameReadyMd3HasThem) {
    const std::vector<uint8_t> mdx = twoBoneModel();
    const GameReadyIqmImage image = iqmOf(mdx);
    const test::RefIqm iqm = test::readRefIqm(image.iqm);
    const GameReadyImage md3Image = buildGameReadyMd3(test::load(mdx), {});
    ASSERT_TRUE(md3Image.report.ok);
    const test::ParsedMd3 md3 = test::parseMd3(md3Image.md3);
    // Frame f must mean the same moment in both files, so the comparison needs equal frame counts
    // before it starts.
    ASSERT_EQ(static_cast<int32_t>(iqm.frames), md3.frameCount);
    int64_t compared = 0;
    for (const test::ParsedSurface& surface : md3.surfaces) {
        // Meshes are paired by name and vertices by index, which is why the vertex counts must
        // agree before any position is compared.
        const test::RefMesh* mesh = iqm.mesh(surface.name);
        ASSERT_NE(mesh, nullptr) << surface.name;
        ASSERT_EQ(static_cast<int32_t>(mesh->vertices.size()), surface.vertexCount);
        for (uint32_t f = 0; f < iqm.frames; f += 3)
            for (int32_t v = 0; v < surface.vertexCount; ++v) {
                // An MD3 coordinate is a whole number of 64ths, so the two may differ by up to one
                // such step; the extra 1e-3 leaves room for rounding in the IQM's own channels.
                const std::array<double, 3> p = iqm.posed(f, mesh->vertices[static_cast<size_t>(v)]);
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(p[k], surface.at(static_cast<int32_t>(f), v)[k] / md3::kXyzScale, 1.0 / 64 + 1e-3)
                        << surface.name << " vertex " << v << " frame " << f << " axis " << k;
                ++compared;
            }
    }
    // Guards against loops that compare nothing. With 24 frames, every third one gives 8, and 8
    // vertices in each make 64 comparisons.
    EXPECT_GT(compared, 50);
}

TEST(IqmExport, TagsFirstThenEveryNodeAfterItsParent) {
    // In file order a bone's parent comes after it, and a helper sits between them.
    const std::vector<uint8_t> mdx = MdxBuilder()
                                         .sequences({{.name = "Stand", .start = 0, .end = 500}})
                                         .geosets({quad(0, 0, {0, 0, 0, 0}, {{0}})})
                                         .bones({{.name = "Hand", .objectId = 0, .parentId = 2}, {.name = "Hip", .objectId = 1}})
                                         .helpers({{.name = "Spine", .objectId = 2, .parentId = 1}})
                                         .attachments({test::AttachmentDesc{.node = {.name = "Weapon Ref", .objectId = 3, .parentId = 0}}})
                                         .pivots({{4, 0, 8}, {0, 0, 4}, {0, 0, 6}, {5, 0, 8}})
                                         .build();
    const test::RefIqm iqm = test::readRefIqm(iqmOf(mdx).iqm);
    // The tag and the three nodes; without this the direct access to joint 0 below could run past
    // the end.
    ASSERT_GE(iqm.joints.size(), 4u);
    // The attachment hangs from Hand in the source model, yet its joint comes first and has no
    // parent, so the tag's pose must itself contain the motion of the whole chain.
    EXPECT_EQ(iqm.joints[0].name, "tag_weapon");
    EXPECT_EQ(iqm.joints[0].parent, -1);
    const int32_t hand = iqm.joint("Hand"), hip = iqm.joint("Hip"), spine = iqm.joint("Spine");
    ASSERT_TRUE(hand >= 0 && hip >= 0 && spine >= 0);
    EXPECT_EQ(iqm.joints[static_cast<size_t>(hand)].parent, spine);
    EXPECT_EQ(iqm.joints[static_cast<size_t>(spine)].parent, hip);
    EXPECT_EQ(iqm.joints[static_cast<size_t>(hip)].parent, -1);
    // A reader can then build the world matrices in a single pass, because a parent's matrix is
    // finished before a child asks for it. A root passes as well, since -1 is below every index.
    for (size_t j = 0; j < iqm.joints.size(); ++j) EXPECT_LT(iqm.joints[j].parent, static_cast<int32_t>(j)) << iqm.joints[j].name;
    // The bind pose puts each joint at its node's pivot.
    const test::RefMatrix handBind = iqm.bindWorlds()[static_cast<size_t>(hand)];
    // Hand has objectId 0 and so the first pivot, (4, 0, 8). Pivots are in model space, so the
    // world matrix is compared, not the joint's offset from Spine at (0, 0, 6).
    EXPECT_NEAR(handBind.t[0], 4, 1e-5);
    EXPECT_NEAR(handBind.t[2], 8, 1e-5);
}

TEST(IqmExport, BlendsAGroupsBonesAndKeepsTheFourThatMoveItMost) {
    // Four bones move apart (+x, -x, +y, -y) while a fifth stays where it is: the group's average
    // is where the fifth is, so leaving the fifth out changes it least.
    const auto away = [](float x, float y) { return test::VectorTrack{.keys = {{0, {0, 0, 0}}, {1000, {x, y, 0}}}}; };
    // Vertex 0 follows A alone, vertex 1 follows A and B, and vertices 2 and 3 share the group of
    // all five bones.
    test::GeosetDesc g = quad(0, 0, {0, 1, 2, 2}, {{0}, {0, 1}, {0, 1, 2, 3, 4}});
    const std::vector<uint8_t> mdx = MdxBuilder()
                                         .sequences({{.name = "Stand", .start = 0, .end = 1000}})
                                         .geosets({g})
                                         .bones({{.name = "A", .objectId = 0, .translation = away(10, 0)},
                                                 {.name = "B", .objectId = 1, .translation = away(-10, 0)},
                                                 {.name = "C", .objectId = 2, .translation = away(0, 10)},
                                                 {.name = "D", .objectId = 3, .translation = away(0, -10)},
                                                 {.name = "E", .objectId = 4}})
                                         .pivots({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})
                                         .build();
    const GameReadyIqmImage image = iqmOf(mdx);
    const test::RefIqm iqm = test::readRefIqm(image.iqm);
    ASSERT_EQ(iqm.meshes.size(), 1u);
    const std::vector<test::RefVertex>& v = iqm.meshes[0].vertices;
    const auto named = [&](const test::RefVertex& x, size_t k) { return iqm.joints[x.joints[k]].name; };
    // The four weights are bytes that add up to 255, so a single bone gets all of it and the
    // unused slots are zero.
    EXPECT_EQ(v[0].weights, (std::array<uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(named(v[0], 0), "A");
    // Half of 255 is 127.5, so the rounding has to favour one bone to keep the sum: 128 + 127.
    EXPECT_EQ(v[1].weights, (std::array<uint8_t, 4>{128, 127, 0, 0}));
    EXPECT_EQ(named(v[1], 0) + named(v[1], 1), "AB");
    // A quarter of 255 is 63.75; three weights of 64 and one of 63 bring the sum back to 255.
    EXPECT_EQ(v[2].weights, (std::array<uint8_t, 4>{64, 64, 64, 63}));
    // At 1000 ms the five offsets average to zero. Without E the other four still do; without A
    // the average would move to -10 / 4 = -2.5 on x. So E is the one to drop.
    std::string kept;
    for (size_t k = 0; k < 4; ++k) kept += named(v[2], k);
    EXPECT_EQ(kept, "ABCD");
    const auto& w = image.report.warnings;
    // Vertices are counted here, not groups: 2 and 3 both use the one group of five bones.
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const Warning& s) { return s.text.starts_with("2 vertices follow vertex groups of more than 4"); }))
        << (w.empty() ? "" : w.front().text);
}

TEST(IqmExport, AHiddenGeosetHangsFromAJointThatScalesToNothing) {
    // Geoset 1 fades out at 500 ms and stays out; geoset 0 stays.
    const std::vector<uint8_t> mdx =
        MdxBuilder()
            .sequences({{.name = "Fade", .start = 0, .end = 1000}})
            .geosets({quad(0, 0, {0, 0, 0, 0}, {{0}}), quad(6, 0, {0, 0, 0, 0}, {{0}})})
            .geosetAnimations({{.geosetId = 1, .alpha = test::ScalarTrack{.interpolation = 0, .keys = {{0, {1}}, {500, {0}}}}}})
            .bones({{.name = "A", .objectId = 0, .translation = test::VectorTrack{.keys = {{0, {0, 0, 0}}, {1000, {0, 0, 2}}}}}})
            .pivots({{0, 0, 0}})
            .build();
    const test::RefIqm iqm = test::readRefIqm(iqmOf(mdx).iqm);
    // An IQM vertex has no visibility of its own per frame. A joint scaled to zero draws the
    // mesh's triangles together into a point, so nothing of them is seen.
    const int32_t visibility = iqm.joint("visibility mesh1");
    ASSERT_GE(visibility, 0);
    EXPECT_EQ(iqm.joints[static_cast<size_t>(visibility)].parent, -1);
    const test::RefMesh* shown = iqm.mesh("mesh0");
    const test::RefMesh* faded = iqm.mesh("mesh1");
    ASSERT_TRUE(shown && faded);
    // The fading mesh's joints hang from the visibility joint; the other's do not.
    EXPECT_EQ(iqm.joints[faded->vertices[0].joints[0]].parent, visibility);
    // Both quads follow bone A, so the fading one needs a joint of its own for that bone below the
    // visibility joint; if they shared one, both would vanish together.
    EXPECT_EQ(iqm.joints[shown->vertices[0].joints[0]].name, "A");
    // One time in milliseconds per frame, in frame order, so that times[f] tells on which side of
    // the 500 ms key the frame lies.
    const std::vector<int32_t> times = test::plainSampleTimes(0, 1000);
    for (uint32_t f = 0; f < iqm.frames; ++f) {
        // Channels 0 to 2 are the translation, 3 to 6 the rotation and 7 to 9 the scale.
        const float* scale = iqm.pose(f, static_cast<size_t>(visibility)) + 7;
        const float expected = times[f] >= 500 ? 0.0f : 1.0f;
        // Compared exactly: the scale has to come back from its stored form as a clean 0 or 1, as
        // anything in between would show a shrunken mesh.
        EXPECT_EQ(scale[0], expected) << "frame " << f;
        EXPECT_EQ(scale[2], expected) << "frame " << f;
        // Where it is drawn it moves as its bone does.
        if (expected == 1) {
            // The bone rises evenly by 2 over 1000 ms and the vertex starts at z 0, so at 200 ms
            // it should be at 0.4. Hidden frames are left out because a zero scale moves the
            // vertex onto the joint.
            EXPECT_NEAR(iqm.posed(f, faded->vertices[0])[2], 2.0 * times[f] / 1000, 1e-3);
        }
    }
}

TEST(IqmExport, TagsAreJointsWhereTheMd3PutsItsTags) {
    const std::vector<uint8_t> mdx = twoBoneModel();
    const test::RefIqm iqm = test::readRefIqm(iqmOf(mdx).iqm);
    const std::vector<uint8_t> md3 = buildGameReadyMd3(test::load(mdx), {}).md3;
    const int32_t weapon = iqm.joint("tag_weapon");
    ASSERT_GE(weapon, 0);
    const md3::Header h = md3::readHeader(md3);
    // With a single tag, frame f's tag is simply the f-th record; with more, the step per frame in
    // the offset below would have to be multiplied by their number.
    ASSERT_EQ(h.tags, 1);
    for (uint32_t f = 0; f < iqm.frames; ++f) {
        const Tag tag = md3::readTag(md3, static_cast<uint64_t>(h.ofsTags) + uint64_t{md3::kTagSize} * f);
        // The tag joint has no parent, so its world matrix is just its own pose. The bones above
        // the attachment grow and stretch, and the comparison of all nine entries shows whether
        // the joint treats that as the MD3 tag does.
        const test::RefMatrix w = iqm.worlds(f)[static_cast<size_t>(weapon)];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(w.t[i], tag.origin[i], 2e-3) << "frame " << f;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(w.a[i][k], tag.axis[k][i], 1e-3) << "frame " << f;  // the axes are columns
        }
    }
}

TEST(IqmExport, OneAnimationPerSequence) {
    const GameReadyIqmImage image = iqmOf(twoBoneModel());
    const test::RefIqm iqm = test::readRefIqm(image.iqm);
    ASSERT_EQ(iqm.anims.size(), 2u);
    EXPECT_EQ(iqm.anims[0].name, "Stand");
    EXPECT_EQ(iqm.anims[0].first, 0u);
    EXPECT_EQ(iqm.anims[0].frames, 15u);  // 1000 ms at 15 frames per second, first to last
    // Stand loops because its description leaves nonLooping unset. In the table below the same
    // fact is the third column: 15 looping frames for Stand, 0 for Death.
    EXPECT_TRUE(iqm.anims[0].loop);
    EXPECT_EQ(iqm.anims[1].name, "Death");
    EXPECT_EQ(iqm.anims[1].first, 15u);
    EXPECT_EQ(iqm.anims[1].frames, 9u);
    EXPECT_FALSE(iqm.anims[1].loop);
    // 600 ms at 15 frames per second gives 9 frames, first to last, which leaves 8 steps; playing
    // them in the original 600 ms takes 8 / 0.6 = 13.333 frames per second. Stand's 14 steps in
    // 1000 ms give the 14 in the table.
    EXPECT_NEAR(iqm.anims[1].rate, 8 * 1000.0 / 600, 1e-3);
    // 15 + 9: the sequences follow each other directly, without the unused second between them in
    // the source timeline.
    EXPECT_EQ(iqm.frames, 24u);
    EXPECT_EQ(image.animationCfg, "// first frame, frame count, looping frames, frames per second\n0\t15\t15\t14\t// Stand\n15\t9\t0\t13.333\t// Death\n");
}

}  // namespace
}  // namespace tess
