#include <gtest/gtest.h>

#include "math/d3dx_math.h"
#include "test_model.h"

namespace tess::test {
namespace {

std::vector<VectorKey> keysAt(std::initializer_list<int32_t> times) {
    std::vector<VectorKey> keys;
    float x = 0;
    for (int32_t t : times) keys.push_back({t, {x++, 0, 0}});
    return keys;
}

// Evaluates the translation chain once at t and returns the node's cursor afterwards.
struct Cursor {
    int32_t current, next;
    float factor;
};
Cursor evaluateAt(TestModel& m, int32_t t) {
    m->animationTime = t - m->sequenceStart;
    D3DXMATRIX out;
    m->evaluateTranslation(0, &out);
    const NodeCursors& n = m->cursors[0];
    return {n.translationKey, n.translationNextKey, n.translationFactor};
}

TEST(SelectSequence, PlacesTracksOnlyAtAKeyExactlyAtTheStart) {
    struct Case {
        const char* what;
        std::vector<int32_t> keyTimes;
        int32_t start, end;
        bool active;
        int32_t current, next;
    } cases[] = {
        {"key at start, next inside", {0, 1000, 2000}, 0, 1000, true, 0, 1},
        {"no key at the start, keys around it", {0, 1000, 2000}, 500, 1500, false, 0, 0},
        {"two keys at the start: the lower index", {0, 500, 500, 900}, 500, 1000, true, 1, 2},
        {"key at start is the last key", {0, 1000}, 1000, 2000, true, 1, 1},
        {"next key after the end", {0, 1000}, 0, 999, true, 0, 0},
        {"negative times compare as signed", {-20, -10, 0}, -20, 0, true, 0, 1},
    };
    for (const auto& c : cases) {
        TestModel m;
        m.sequence(c.start, c.end);
        ModelNode& n = m.node(0);
        std::vector<VectorKey> keys;
        for (int32_t t : c.keyTimes) keys.push_back({t, {0, 0, 0}});
        setTranslation(n, keys);
        NodeCursors& cursor = m->cursors[0];
        cursor.translationFactor = 0.75f;
        m->selectSequence(0);
        EXPECT_EQ(m->sequenceStart, c.start) << c.what;
        EXPECT_EQ(m->sequenceLength, c.end - c.start) << c.what;
        EXPECT_EQ(cursor.translationActive != 0, c.active) << c.what;
        if (!c.active) continue;
        EXPECT_EQ(cursor.translationKey, c.current) << c.what;
        EXPECT_EQ(cursor.translationNextKey, c.next) << c.what;
        EXPECT_EQ(cursor.translationFactor, 0.0f) << c.what;
    }
}

TEST(KeyCursor, StepsAtMostOneKeyPerEvaluationWithUnclampedFractions) {
    // Keys 0, 10, 20, 30 posed first at 25: the first evaluation steps once (fraction 1.5), the next
    // at the same time steps again (0.5), then the cursor stays.
    TestModel m;
    m.sequence(0, 30);
    setTranslation(m.node(0), keysAt({0, 10, 20, 30}));
    m->selectSequence(0);
    const struct {
        int32_t t;
        Cursor want;
    } steps[] = {
        {25, {1, 2, 1.5f}}, {25, {2, 3, 0.5f}}, {25, {2, 3, 0.5f}},
        // Earlier than the current key: no step back, a negative fraction.
        {15, {2, 3, -0.5f}},
        // The last key: next stays on it because there is none after it, fraction 1.
        {30, {3, 3, 1.0f}}, {30, {3, 3, 1.0f}},
    };
    for (const auto& s : steps) {
        const Cursor c = evaluateAt(m, s.t);
        EXPECT_EQ(c.current, s.want.current) << "t=" << s.t;
        EXPECT_EQ(c.next, s.want.next) << "t=" << s.t;
        EXPECT_FLOAT_EQ(c.factor, s.want.factor) << "t=" << s.t;
    }
}

TEST(KeyCursor, NextKeyStaysWhenTheFollowingKeyLiesAfterTheEnd) {
    TestModel m;
    m.sequence(0, 1000);
    setTranslation(m.node(0), keysAt({0, 1000, 2000}));
    m->selectSequence(0);
    EXPECT_FLOAT_EQ(evaluateAt(m, 500).factor, 0.5f);
    const Cursor c = evaluateAt(m, 1000);
    EXPECT_EQ(c.current, 1);
    EXPECT_EQ(c.next, 1);
    EXPECT_EQ(c.factor, 1.0f);
}

TEST(KeyCursor, KeysSharingATimeGiveTheLaterKeyNotANaN) {
    // The step at t = 10 lands on key 1 with key 2 at the same time: 0 / 0 would poison the pose.
    TestModel m;
    m.sequence(0, 30);
    setTranslation(m.node(0), {{0, {0, 0, 0}}, {10, {1, 0, 0}}, {10, {5, 0, 0}}, {30, {7, 0, 0}}});
    m->selectSequence(0);
    m->animationTime = 10;
    D3DXMATRIX out;
    m->evaluateTranslation(0, &out);
    EXPECT_EQ(m->cursors[0].translationKey, 1);
    EXPECT_EQ(m->cursors[0].translationNextKey, 2);
    EXPECT_EQ(m->cursors[0].translationFactor, 1.0f);
    EXPECT_EQ(out.m[3][0], 5.0f);
    m->evaluateTranslation(0, &out);  // on to keys 2 and 3, fraction 0
    EXPECT_EQ(m->cursors[0].translationFactor, 0.0f);
    EXPECT_EQ(out.m[3][0], 5.0f);
}

TEST(SelectSequence, FromAncestorFlagsComeFromTheParentChainAfterTheFirstPass) {
    TestModel m;
    m.sequence(0, 100);
    // The child comes first in the node array, so its flags can only be right after all parents
    // have been placed.
    setTranslation(m.node(7, 3), {{50, {0, 0, 1}}});  // not at the start: inactive
    setScaling(m.node(9, 7), {{0, {1, 1, 1}}});
    setRotation(m.node(3), {{0, {0, 0, 0, 1}}});
    m->selectSequence(0);
    const NodeCursors& child = m->cursors[0];
    const NodeCursors& grandchild = m->cursors[1];
    const NodeCursors& parent = m->cursors[2];

    EXPECT_FALSE(child.rotationActive);
    EXPECT_TRUE(child.rotationFromAncestor);
    EXPECT_TRUE(grandchild.rotationFromAncestor);
    EXPECT_FALSE(child.translationActive);
    EXPECT_FALSE(child.translationFromAncestor);
    EXPECT_TRUE(grandchild.scalingActive);
    EXPECT_FALSE(grandchild.scalingFromAncestor);  // own flag set: from-ancestor stays clear
    EXPECT_FALSE(child.scalingFromAncestor);       // a descendant's track does not count
    EXPECT_FALSE(parent.rotationFromAncestor);     // roots keep every from-ancestor flag clear
}

TEST(SelectSequence, AlphaTrackTakesPartOnlyWithAKeyAtTheStartAndAValidAnimation) {
    TestModel m;
    m.sequence(0, 100);
    const int32_t withKey = m.geosetAnimation({{0, 1.0f}});
    const int32_t withoutKey = m.geosetAnimation({{50, 1.0f}});
    const int32_t noKeys = m.geosetAnimation({});
    m.node(0).geosetAnimationId = withKey;
    m.node(1).geosetAnimationId = withoutKey;
    m.node(2).geosetAnimationId = noKeys;
    m.node(3).geosetAnimationId = -1;
    m.node(4).geosetAnimationId = 3;  // beyond the animations read
    m.node(5).geosetAnimationId = 1 << 30;
    m->selectSequence(0);
    EXPECT_TRUE(m->cursors[0].alphaActive);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(m->cursors[static_cast<size_t>(i)].alphaActive) << "node " << i;
}

TEST(SelectSequence, SelectingAgainRestoresTheStartState) {
    TestModel m;
    m.sequence(0, 30);
    m.sequence(10, 30);
    setTranslation(m.node(0), keysAt({0, 10, 20, 30}));
    m->selectSequence(1);
    EXPECT_EQ(m->cursors[0].translationKey, 1);
    evaluateAt(m, 30);
    m->selectSequence(0);
    const Cursor c = evaluateAt(m, 0);
    EXPECT_EQ(c.current, 0);
    EXPECT_EQ(c.next, 1);
}

TEST(SelectSequence, WithoutSuchASequenceTheModelStandsInItsBindPose) {
    // A model with no sequences, and an index beyond the last one: no sequence is read, the
    // interval is 0..0 and no track takes part, even tracks that were active before.
    for (int32_t sequences : {0, 2}) {
        TestModel m;
        for (int32_t i = 0; i < sequences; ++i) m.sequence(0, 100);
        setTranslation(m.node(0), {{0, {1, 2, 3}}});
        m.geoset({{1, 0, 0}}, {{0}});
        NodeCursors& n = m->cursors[0];
        n.translationActive = 1;
        n.rotationFromAncestor = 1;
        m->selectSequence(sequences);
        EXPECT_EQ(m->sequenceStart, 0);
        EXPECT_EQ(m->sequenceEnd, 0);
        EXPECT_EQ(m->sequenceLength, 0);
        EXPECT_FALSE(n.translationActive);
        EXPECT_FALSE(n.rotationFromAncestor);
        m->poseAtTime(0);
        EXPECT_EQ(m->vertices[0][0].position[0], 1.0f);
        EXPECT_EQ(m->vertices[0][0].position[1], 0.0f);
    }
    TestModel m;
    m->selectSequence(-1);
    EXPECT_EQ(m->sequenceLength, 0);
}

TEST(FindNodeIndex, FirstMatchOrZero) {
    TestModel m;
    for (int32_t id : {10, 20, 30, 40, 20}) m.node(id);
    EXPECT_EQ(m->findNodeIndex(20), 1);
    EXPECT_EQ(m->findNodeIndex(40), 3);
    EXPECT_EQ(m->findNodeIndex(99), 0);
    EXPECT_EQ(m->findNodeIndex(-1), 0);
    TestModel empty;
    EXPECT_EQ(empty->findNodeIndex(0), 0);
}

TEST(AncestorIsActive, ParentLoopsEndAndCountEachNodeOnce) {
    // Node 0 names a parent no node carries, which resolves to node 0 itself; nodes 1 and 2 name each
    // other. Neither walk may run forever, and the answer reflects the nodes actually on the chain.
    TestModel m;
    m.sequence(0, 10);
    m.node(5, 77);
    m.node(6, 7);
    m.node(7, 6);
    setRotation(m.node(8, 6), {{0, {0, 0, 0, 1}}});
    m->selectSequence(0);
    EXPECT_FALSE(m->ancestorIsActive(0, TrackKind::Rotation));
    EXPECT_FALSE(m->ancestorIsActive(1, TrackKind::Rotation));
    EXPECT_FALSE(m->cursors[1].rotationFromAncestor);
    EXPECT_TRUE(m->ancestorIsActive(3, TrackKind::Rotation));
    EXPECT_FALSE(m->ancestorIsActive(3, TrackKind::Scaling));
    // An index outside the node array is no node at all.
    EXPECT_FALSE(m->ancestorIsActive(100000, TrackKind::Rotation));
}

}  // namespace
}  // namespace tess::test
