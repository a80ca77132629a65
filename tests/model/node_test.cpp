// Geoset animations, bones, lights, helpers, attachments, pivots and their key tracks.
#include <gtest/gtest.h>

#include "anim/animation_state.h"
#include "model/mdx_document.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

// Builds small models in memory with MdxBuilder, reads them back with readMdxDocument and compares
// the nodes, pivots, key tracks and geoset animations with what was put in. The tests share no
// state, so they can run in any order. Sizes are mostly checked with ASSERT before elements are
// indexed, since a failed ASSERT leaves the test while a failed EXPECT carries on. One test goes a
// step further and hands the document to AnimationState; isZeroNode serves that test, and it asks
// for parent and geoset animation ids of 0, not the -1 that a node read without them carries.
bool isZeroNode(const ModelNode& n) {
    return n.objectId == 0 && n.parentId == 0 && n.geosetAnimationId == 0 && n.translationKeys.empty() &&
           n.rotationKeys.empty() && n.scalingKeys.empty() && n.pivot[0] == 0 && n.pivot[1] == 0 && n.pivot[2] == 0;
}

// The ids are out of order on purpose, and b0 names a parent, 6, that is a helper and comes after
// it in the node list. Parent ids therefore have to be kept as stored, whether or not the parent
// has been read yet.
TEST(MdxNodes, BonesFirstThenHelpersInFileOrder) {
    const auto [m, report] = readMdxDocument(
        MdxBuilder()
            .bones({{.name = "b0", .objectId = 4, .parentId = 6}, {.name = "b1", .objectId = 5, .parentId = 4}})
            .lights(2)
            .helpers({{.name = "h0", .objectId = 6, .parentId = -1}, {.name = "h1", .objectId = 2, .parentId = 6}})
            .attachments({std::vector<uint8_t>(100, 1), std::vector<uint8_t>(8, 2)})
            .pivots({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}})
            .build());
    // Two bones and two helpers make four; the lights and attachments add no nodes here.
    ASSERT_EQ(m->nodes.size(), 4u);
    // File order within each kind, not sorted by id: the helper with id 2 stays last. Each pivot's
    // z equals its index in the list, so the node with id 4 must get z = 4 although it is the
    // first node.
    const int32_t ids[] = {4, 5, 6, 2};
    const int32_t parents[] = {6, 4, -1, 6};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m->nodes[i].objectId, ids[i]);
        EXPECT_EQ(m->nodes[i].parentId, parents[i]);
        EXPECT_EQ(m->nodes[i].geosetAnimationId, -1);
        // Pivots are attached by object id, not by position; the lights take no place.
        EXPECT_EQ(m->nodes[i].pivot[2], static_cast<float>(ids[i]));
    }
    EXPECT_FALSE(report.truncated);
}

// Names are matched later, so stray spaces stay; a name filling its 80 bytes keeps 79 characters.
TEST(MdxNodes, NamesAndFlagsAreKeptAsStored) {
    auto m = readMdxDocument(MdxBuilder()
                           .bones({{.name = "Hand Right Ref ", .objectId = 0, .flags = 0x100},
                                   {.name = std::string(80, 'b'), .objectId = 1, .flags = 0x108}})
                           .helpers({{.name = " Origin Ref", .objectId = 2, .flags = 0x80000000u}, {.objectId = 3}})
                           .build()).document;
    ASSERT_EQ(m->nodes.size(), 4);
    // The last helper was given neither name nor flags and reads as an empty name and 0. The flag
    // 0x80000000 uses the top bit, so it is compared as unsigned.
    const std::pair<std::string, uint32_t> expected[] = {
        {"Hand Right Ref ", 0x100}, {std::string(79, 'b'), 0x108}, {" Origin Ref", 0x80000000u}, {"", 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m->nodes[i].name, expected[i].first) << i;
        EXPECT_EQ(m->nodes[i].flags, expected[i].second) << i;
        EXPECT_EQ(m->nodes[i].objectId, static_cast<int32_t>(i));  // the fields behind the name stay in place
    }
}

// With no bones the first helper takes index 0. Its object id is 3, which shows that position and
// id are independent and that nothing is renumbered.
TEST(MdxNodes, HelpersWithoutBonesStartAtZero) {
    const auto m = readMdxDocument(MdxBuilder().helpers({{.objectId = 3}, {.objectId = 1}}).build()).document;
    ASSERT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->nodes[0].objectId, 3);
    EXPECT_EQ(m->nodes[1].objectId, 1);
}

// Vertices whose node id is unknown follow node 0, so posing a model without nodes walks one
// zero node in its place.
TEST(MdxNodes, WithoutNodesPosingWalksOneZeroNode) {
    const auto m = readMdxDocument(MdxBuilder().model("Empty").build()).document;
    // The document itself stays empty; the zero node exists only in the state built from it.
    EXPECT_TRUE(m->nodes.empty());
    const AnimationState state(m);
    ASSERT_EQ(state.nodes().size(), 1u);
    EXPECT_TRUE(isZeroNode(state.nodes()[0]));
    // Cursors are counted by the nodes walked, not by those in the document, so the substitute
    // node needs one too.
    EXPECT_EQ(state.cursors.size(), 1u);
}

// Real files have up to 650 bones; all of them are kept.
TEST(MdxNodes, MoreThanThreeHundredNodesGrowTheArray) {
    std::vector<NodeDesc> bones(650), helpers(20);
    for (size_t i = 0; i < bones.size(); ++i) bones[i].objectId = static_cast<int32_t>(i);
    // Helper ids start at 1000, clear of the bones' 0 to 649, so an id tells which list a node
    // came from. Index 650 must be the first helper, 1000, and index 669 the last, 1019.
    for (size_t i = 0; i < helpers.size(); ++i) helpers[i].objectId = static_cast<int32_t>(1000 + i);
    const auto m = readMdxDocument(MdxBuilder().bones(bones).helpers(helpers).build()).document;
    ASSERT_EQ(m->nodes.size(), 670u);
    EXPECT_EQ(m->nodes[649].objectId, 649);
    EXPECT_EQ(m->nodes[650].objectId, 1000);
    EXPECT_EQ(m->nodes[669].objectId, 1019);
}

TEST(MdxNodes, GeosetAnimationIdIsKeptOnlyWhenTheModelHasGeosetAnimations) {
    // With three geoset animations, 2 is the last valid index and 7 lies past the end.
    std::vector<NodeDesc> bones = {{.objectId = 0, .geosetAnimationId = 2}, {.objectId = 1, .geosetAnimationId = 7}};
    const auto with =
        readMdxDocument(MdxBuilder().geosetAnimations({{}, {}, {}}).bones(bones).helpers({{.objectId = 2}}).build())
            .document;
    EXPECT_EQ(with->geosetAnimations.size(), 3u);
    EXPECT_EQ(with->nodes[0].geosetAnimationId, 2);
    EXPECT_EQ(with->nodes[1].geosetAnimationId, 7);  // out of range: kept, consumers guard it
    // Helpers have no geoset animation id of their own, so theirs is -1 even when the model has
    // geoset animations.
    EXPECT_EQ(with->nodes[2].geosetAnimationId, -1);

    // The same bones without any geoset animations: both ids become -1, including the 2 that was
    // kept above.
    const auto without = readMdxDocument(MdxBuilder().bones(bones).build()).document;
    EXPECT_EQ(without->nodes[0].geosetAnimationId, -1);
    EXPECT_EQ(without->nodes[1].geosetAnimationId, -1);
}

// Tangents follow each key for interpolation types 2 and 3 only; values and times must come out
// the same whatever the type.
TEST(MdxTracks, KeySizesFollowTheInterpolationType) {
    // Within each track the tangents hold numbers that its values and times do not use, so a key
    // read at the wrong size shows. A vector key takes 16 bytes for types 0 and 1 (time and three
    // floats) and 40 for types 2 and 3, which add two tangents; a wrong stride would misplace the
    // second key's time of 500.
    for (uint32_t type : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(type);
        VectorTrack translation{.interpolation = type,
                                .keys = {{.time = 0, .value = {1, 2, 3}, .inTangent = {9, 9, 9}, .outTangent = {8, 8, 8}},
                                         {.time = 500, .value = {4, 5, 6}, .inTangent = {9, 9, 9}, .outTangent = {8, 8, 8}}}};
        QuaternionTrack rotation{.interpolation = type,
                                 .keys = {{.time = 0, .value = {0, 0, 0, 1}, .inTangent = {7, 7, 7, 7}},
                                          {.time = 250, .value = {0, 0.5f, 0, 0.5f}, .outTangent = {6, 6, 6, 6}}}};
        // Key times are signed: -10 must come back as it is, not as a huge positive number.
        VectorTrack scaling{.interpolation = type, .keys = {{.time = -10, .value = {2, 2, 2}, .inTangent = {5, 5, 5}}}};
        ScalarTrack alpha{.interpolation = type,
                          .keys = {{.time = 0, .value = {1}, .inTangent = {3}}, {.time = 100, .value = {0}, .outTangent = {4}}}};
        NodeDesc bone{.objectId = 0, .translation = translation, .rotation = rotation, .scaling = scaling, .geosetAnimationId = 0};
        const auto [m, report] = readMdxDocument(
            MdxBuilder().geosetAnimations({{.staticAlpha = 0.5f, .geosetId = 3, .alpha = alpha}}).bones({bone, {.objectId = 1}}).build());
        // A failed ASSERT here ends the whole test, so the remaining interpolation types are not
        // tried.
        ASSERT_EQ(m->nodes.size(), 2u);
        const ModelNode& n = m->nodes[0];
        ASSERT_EQ(n.translationKeys.size(), 2u);
        EXPECT_EQ(n.translationKeys[1].time, 500);
        EXPECT_EQ(n.translationKeys[1].value[2], 6.0f);
        ASSERT_EQ(n.rotationKeys.size(), 2u);
        EXPECT_EQ(n.rotationKeys[1].time, 250);
        EXPECT_EQ(n.rotationKeys[1].value[1], 0.5f);
        EXPECT_EQ(n.rotationKeys[1].value[3], 0.5f);
        ASSERT_EQ(n.scalingKeys.size(), 1u);
        EXPECT_EQ(n.scalingKeys[0].time, -10);
        EXPECT_EQ(n.scalingKeys[0].value[0], 2.0f);
        EXPECT_EQ(n.geosetAnimationId, 0);
        ASSERT_EQ(m->geosetAnimations[0].alphaKeys.size(), 2u);
        EXPECT_EQ(m->geosetAnimations[0].alphaKeys[0].value, 1.0f);
        EXPECT_EQ(m->geosetAnimations[0].alphaKeys[1].time, 100);
        EXPECT_EQ(m->geosetAnimations[0].alphaKeys[1].value, 0.0f);
        const GeosetAnimation& a = m->geosetAnimations[0];
        EXPECT_EQ(a.staticAlpha, 0.5f);
        EXPECT_EQ(a.geosetId, 3);
        EXPECT_EQ(a.alphaInterpolation, type);
        // One tangent per key for types 2 and 3, and an empty array otherwise, so readers must
        // check the type or size before indexing, as the next condition does.
        EXPECT_EQ(a.alphaInTangents.size(), type > 1 ? 2u : 0u);
        if (type > 1) {
            EXPECT_EQ(a.alphaOutTangents[1].value, 4.0f);
        }
        // The second bone is found only if the first record, whose length changes with the type,
        // was stepped over correctly.
        EXPECT_EQ(m->nodes[1].objectId, 1);
        EXPECT_FALSE(report.countsCut);
    }
}

TEST(MdxTracks, TracksOutOfOrderCountAsAbsent) {
    // KGSC before KGTR: KGTR and KGRT are absent at that place, KGSC is read, and the KGTR that
    // follows it is never looked for.
    NodeDesc bone{.objectId = 0,
                  .scaling = VectorTrack{.keys = {{.time = 0, .value = {3, 3, 3}}}},
                  .extraAfterTracks = MdxBuilder::vectorTrack("KGTR", {.keys = {{.time = 0, .value = {1, 1, 1}}, {.time = 9}}}),
                  .geosetAnimationId = 1};
    // The two geoset animations are needed for the check of id 1 below: in a model without any,
    // the bone's id would be read as -1.
    const auto m =
        readMdxDocument(MdxBuilder().geosetAnimations({{}, {}}).bones({bone, {.objectId = 5}}).build()).document;
    ASSERT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->nodes[0].scalingKeys.size(), 1u);
    EXPECT_EQ(m->nodes[0].translationKeys.size(), 0u);
    // The bone's two ids are read behind its node part, not where the tracks stopped.
    EXPECT_EQ(m->nodes[0].geosetAnimationId, 1);
    // The unread KGTR bytes do not shift the next record.
    EXPECT_EQ(m->nodes[1].objectId, 5);
}

TEST(MdxGeosetAnimations, TrackOtherThanAlphaIsPassedOver) {
    ByteWriter colorTrack;
    // One key of interpolation 0, so no tangents follow the three floats; the track is 32 bytes
    // long.
    colorTrack.tag("KGAC").u32(1).u32(0).i32(-1).i32(0).floats({1, 0, 0});
    const auto m = readMdxDocument(MdxBuilder()
                                       .geosetAnimations({{.extraBeforeTracks = colorTrack.data(),
                                                           .alpha = ScalarTrack{.keys = {{0, {0.5f}}}}},
                                                          {.alpha = ScalarTrack{.keys = {{0, {0.25f}}}}},
                                                          {.extraAfterTracks = colorTrack.data()}})
                                       .bones({{.objectId = 0}})
                                       .build())
                       .document;
    ASSERT_EQ(m->geosetAnimations.size(), 3u);
    // The record does hold an alpha key, but it stands behind the KGAC track and is not looked for
    // there.
    EXPECT_EQ(m->geosetAnimations[0].alphaKeys.size(), 0u);
    ASSERT_EQ(m->geosetAnimations[1].alphaKeys.size(), 1u);
    // The record after it is read from its own start, so the track passed over does not disturb
    // it.
    EXPECT_EQ(m->geosetAnimations[1].alphaKeys[0].value, 0.25f);
    EXPECT_EQ(m->geosetAnimations[2].alphaKeys.size(), 0u);
    EXPECT_EQ(m->nodes.size(), 1u);
}

TEST(MdxPivots, AttachedByObjectIdOrLeftAtTheOrigin) {
    const auto m =
        readMdxDocument(MdxBuilder()
                            .bones({{.objectId = 1}, {.objectId = -1}, {.objectId = 2}, {.objectId = 0x7FFFFFFF}})
                            .pivots({{10, 11, 12}, {20, 21, 22}, {30, 31, 32}})
                            .build())
            .document;
    ASSERT_EQ(m->nodes.size(), 4u);
    // Id 1 takes the second pivot and id 2 the third. Id -1 and id 0x7FFFFFFF lie outside the
    // three entries, so those nodes keep the origin.
    EXPECT_EQ(m->nodes[0].pivot[1], 21.0f);
    EXPECT_EQ(m->nodes[1].pivot[0], 0.0f);
    EXPECT_EQ(m->nodes[2].pivot[2], 32.0f);
    EXPECT_EQ(m->nodes[3].pivot[0], 0.0f);

    // A chunk size that is not a multiple of 12 has size / 12 entries.
    const auto partial = readMdxDocument(MdxBuilder()
                                             .helpers({{.objectId = 0}, {.objectId = 1}})
                                             .chunk("PIVT", std::vector<uint8_t>(23, 0x40))
                                             .build())
                             .document;
    // 23 / 12 gives one entry, so only id 0 has a pivot. Four bytes of 0x40 make a float of about
    // 3.0, which tells a pivot that was read from the origin; the 11 bytes left over must not
    // become a second entry.
    EXPECT_NE(partial->nodes[0].pivot[0], 0.0f);
    EXPECT_EQ(partial->nodes[1].pivot[0], 0.0f);
}

// A node part size below 4, or a record that does not fit in the chunk, ends the walk and keeps
// what came before it; the chunks behind are still found.
TEST(MdxNodes, DamagedRecordSizeEndsTheWalk) {
    // 0 and 3 are below the minimum of 4, and 50000 runs past the end of the chunk.
    for (uint32_t badSize : {0u, 3u, 50000u}) {
        SCOPED_TRACE(badSize);
        const auto bones =
            readMdxDocument(MdxBuilder()
                                .bones({{.objectId = 1}, {.objectId = 2, .sizeOverride = badSize}, {.objectId = 3}})
                                .helpers({{.objectId = 9}})
                                .pivots({{1, 1, 1}, {2, 2, 2}})
                                .build())
                .document;
        // Bone 1 is kept, bone 2 is dropped, and the intact bone 3 behind it is never reached,
        // since a bad size leaves no way to find the next record. The helper then takes index 1.
        ASSERT_EQ(bones->nodes.size(), 2u);
        EXPECT_EQ(bones->nodes[0].objectId, 1);
        EXPECT_EQ(bones->nodes[1].objectId, 9);
        EXPECT_EQ(bones->nodes[0].pivot[0], 2.0f);

        // The same rule for the helper walk, and below for geoset animations, where the size of
        // the record itself is the bad one.
        const auto helpers = readMdxDocument(MdxBuilder()
                                                 .helpers({{.objectId = 1}, {.objectId = 2, .sizeOverride = badSize}})
                                                 .pivots({{1, 1, 1}, {2, 2, 2}})
                                                 .build())
                                 .document;
        ASSERT_EQ(helpers->nodes.size(), 1u);
        EXPECT_EQ(helpers->nodes[0].pivot[0], 2.0f);

        const auto animations =
            readMdxDocument(
                MdxBuilder().geosetAnimations({{}, {.sizeOverride = badSize}}).bones({{.objectId = 1}}).build())
                .document;
        EXPECT_EQ(animations->geosetAnimations.size(), 1u);
        EXPECT_EQ(animations->nodes.size(), 1u);
    }
}

// A key count past what the node part holds is cut to it; a negative one means no keys.
TEST(MdxTracks, HugeKeyCountsAreCutToTheNodePart) {
    // At 20 bytes a key without tangents, 0x10000000 keys would need 0x140000000 bytes, more than
    // 32 bits can hold, so a limit check done in 32 bits could wrap and let the count through. The
    // node part holds one key, hence 1. The last two counts are negative as signed numbers, hence
    // 0.
    const std::pair<uint32_t, int32_t> cases[] = {{0x10000000u, 1}, {0x7FFFFFFFu, 1}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (auto [count, expected] : cases) {
        SCOPED_TRACE(count);
        NodeDesc bone{.objectId = 0, .rotation = QuaternionTrack{.keys = {{0, {0, 0, 0, 1}}}, .countOverride = count}};
        const auto [m, report] = readMdxDocument(MdxBuilder().bones({bone, bone, bone}).build());
        ASSERT_EQ(m->nodes.size(), 3u);
        // The report notes a cut for negative counts as well as for those that are too large.
        EXPECT_TRUE(report.countsCut);
        // The damage repeats in all three bones, and each is still found: a false count does not
        // move the start of the next record.
        for (int i = 0; i < 3; ++i) {
            const ModelNode& n = m->nodes[static_cast<size_t>(i)];
            EXPECT_EQ(n.rotationKeys.size(), static_cast<size_t>(expected));
        }
    }
}

// The attachment payloads are 300, 0 and 1 bytes long, so the walk has to go by each record's own
// size, including an empty one and one that is not a multiple of 4.
TEST(MdxNodes, AttachmentsAreWalkedAndLightsSkipped) {
    const auto m = readMdxDocument(MdxBuilder()
                                       .bones({{.objectId = 0}})
                                       .lights(3)
                                       .helpers({{.objectId = 1}})
                                       .attachments({std::vector<uint8_t>(300, 0), {}, std::vector<uint8_t>(1, 0)})
                                       .pivots({{0, 0, 0}, {5, 5, 5}})
                                       .build())
                       .document;
    ASSERT_EQ(m->nodes.size(), 2u);
    // The helper's id 1 picks the second pivot, which shows that the three lights take up neither
    // nodes nor object ids.
    EXPECT_EQ(m->nodes[1].pivot[0], 5.0f);
}

}  // namespace
}  // namespace tess::test
