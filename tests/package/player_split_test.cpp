// The split of a two-legged skeleton into a player's head, upper body and legs.
#include "package/player_split.h"

#include <gtest/gtest.h>

#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

using test::MdxBuilder;
using L = PlayerPart;

// Pelvis 0 with legs 1 and 2 and the chest 3, which carries the head 4 and an arm 5. Vertex v uses
// group v: groups 0..5 one bone each, group 6 the chest once and the head twice, group 7 the pelvis
// and the chest (a tie), group 8 an id no node has; vertex 9 names a group that does not exist.
std::vector<uint8_t> skeleton(bool withAttachments) {
    test::GeosetDesc g;
    for (int v = 0; v < 10; ++v) {
        g.vertices.push_back({static_cast<float>(v), 0, 0});
        g.vertexGroups.push_back(static_cast<uint8_t>(v == 9 ? 200 : v));
    }
    g.matrixGroups = {{0}, {1}, {2}, {3}, {4}, {5}, {3, 4, 4}, {0, 3}, {99}};
    g.indices = {1, 2, 0, /**/ 3, 5, 6, /**/ 4, 6, 3, /**/ 0, 3, 4, /**/ 7, 3, 5, /**/ 8, 9, 4, /**/ 4, 4, 6};
    MdxBuilder b;
    b.geosets({g, g});
    b.bones({{.name = "Pelvis", .objectId = 0},
             {.name = "Leg Left", .objectId = 1, .parentId = 0},
             {.name = "Leg Right", .objectId = 2, .parentId = 0},
             {.name = "Chest", .objectId = 3, .parentId = 0},
             {.name = "Head", .objectId = 4, .parentId = 3},
             {.name = "Arm", .objectId = 5, .parentId = 3}});
    if (withAttachments)
        b.attachments({{.node = {.name = "Head - Ref", .objectId = 10, .parentId = 4}},
                       {.node = {.name = "Chest Ref ", .objectId = 11, .parentId = 3}},
                       {.node = {.name = "Weapon Ref", .objectId = 12, .parentId = 5}}});
    return b.build();
}

std::shared_ptr<const MdxDocument> load(const std::vector<uint8_t>& bytes) { return readMdxDocument(bytes).document; }

TEST(PlayerSplit, EveryTriangleGoesWholeWithThePartMostOfItsCornersBelongTo) {
    const std::vector<L> expected = {L::Lower, L::Upper, L::Head, L::Lower, L::Upper, L::Lower, L::Head};
    const auto attached = load(skeleton(true));
    const auto bare = load(skeleton(false));
    for (const auto& [model, bones] : {std::pair{attached, std::string()}, std::pair{bare, std::string("head,CHEST")}}) {
        SCOPED_TRACE(bones);
        const PlayerSplit split = splitPlayer(*model, bones);
        ASSERT_TRUE(split.error.empty()) << split.error;
        EXPECT_EQ(split.headBone, 4);
        EXPECT_EQ(split.chestBone, 3);
        ASSERT_EQ(split.triangles.size(), 2u);
        EXPECT_EQ(split.triangles[0], expected);
        EXPECT_EQ(split.triangles[1], expected);
        EXPECT_EQ(split.triangleCounts, (std::array<int32_t, 3>{6, 4, 4}));
    }
    // Named bones move the cut: the chest's bones become the head part, the pelvis's the upper.
    const PlayerSplit moved = splitPlayer(*attached, "Chest,Pelvis");
    ASSERT_TRUE(moved.error.empty());
    EXPECT_EQ(moved.triangles[0], (std::vector<L>{L::Upper, L::Head, L::Head, L::Head, L::Head, L::Lower, L::Head}));
}

TEST(PlayerSplit, AModelWithoutTheBonesIsRefusedSayingWhatIsMissing) {
    const PlayerSplit none = splitPlayer(*load(skeleton(false)), "");
    EXPECT_NE(none.error.find("no \"Head Ref\" attachment and no \"Chest Ref\" attachment"), std::string::npos) << none.error;
    EXPECT_NE(none.error.find("--split-bones HEAD,CHEST"), std::string::npos);
    EXPECT_NE(splitPlayer(*load(skeleton(false)), "Head").error.find("--split-bones"), std::string::npos);
    EXPECT_NE(splitPlayer(*load(skeleton(false)), "Head,Torso").error.find("\"Torso\" names no bone"), std::string::npos);

    // A head on a bone the model does not have.
    const auto orphan = load(MdxBuilder()
                                 .bones({{.name = "Root", .objectId = 0}})
                                 .attachments({{.node = {.name = "Head Ref", .objectId = 1, .parentId = 7}},
                                               {.node = {.name = "Chest Ref", .objectId = 2, .parentId = 0}}})
                                 .build());
    EXPECT_NE(splitPlayer(*orphan, "").error.find("a \"Head Ref\" attachment on no bone"), std::string::npos);
}

}  // namespace
}  // namespace tess
