// Hierarchies with parent loops, unknown parent ids and object ids carried twice: the flags that
// selectSequence derives from a node's ancestors and the fast poser's chains must follow exactly the
// walk NodeChain makes (the first carrier of an id wins, an unknown id continues at node 0, a walk
// ends just before a node it already passed).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "anim/fast_pose.h"
#include "test_model.h"

namespace tess::test {
namespace {

// The flag as the chain walk defines it, one walk per node.
bool walkedFlag(const AnimationState& m, size_t i, TrackKind kind, int32_t ownActive) {
    const ModelNode& n = m.document().nodes[i];
    return !ownActive && n.parentId != -1 && m.ancestorIsActive(m.findNodeIndex(n.parentId), kind);
}

::testing::AssertionResult flagsFollowTheWalk(const AnimationState& m) {
    for (size_t i = 0; i < m.document().nodes.size(); ++i) {
        const NodeCursors& n = m.cursors[i];
        const bool want[] = {walkedFlag(m, i, TrackKind::Rotation, n.rotationActive),
                             walkedFlag(m, i, TrackKind::Translation, n.translationActive),
                             walkedFlag(m, i, TrackKind::Scaling, n.scalingActive)};
        const int32_t got[] = {n.rotationFromAncestor, n.translationFromAncestor, n.scalingFromAncestor};
        for (int k = 0; k < 3; ++k)
            if (got[k] != (want[k] ? 1 : 0))
                return ::testing::AssertionFailure() << "node " << i << " kind " << k << ": " << got[k];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samePose(const AnimationState& literal, const AnimationState& fast) {
    for (size_t g = 0; g < literal.vertices.size(); ++g)
        for (size_t v = 0; v < literal.vertices[g].size(); ++v)
            if (std::memcmp(literal.vertices[g][v].position, fast.vertices[g][v].position, sizeof(float[3])) != 0)
                return ::testing::AssertionFailure() << "geoset " << g << " vertex " << v;
    for (size_t i = 0; i < literal.cursors.size(); ++i) {
        const NodeCursors& a = literal.cursors[i];
        const NodeCursors& b = fast.cursors[i];
        if (a.rotationKey != b.rotationKey || a.rotationNextKey != b.rotationNextKey ||
            a.translationKey != b.translationKey || a.translationNextKey != b.translationNextKey ||
            a.scalingKey != b.scalingKey || a.scalingNextKey != b.scalingNextKey ||
            std::memcmp(&a.rotationFactor, &b.rotationFactor, sizeof(float)) != 0 ||
            std::memcmp(&a.translationFactor, &b.translationFactor, sizeof(float)) != 0 ||
            std::memcmp(&a.scalingFactor, &b.scalingFactor, sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "node " << i << " cursor";
    }
    return ::testing::AssertionSuccess();
}

enum Tracks { kR = 1, kT = 2, kS = 4 };

void addTracks(ModelNode& n, int tracks, float amount) {
    if (tracks & kR) setRotation(n, {{0, {0, 0, 0, 1}}, {500, {0, 0, kSin45 * amount, kCos45}}, {1000, {amount, 0, 0, 1}}});
    if (tracks & kT) setTranslation(n, {{0, {0, 0, 0}}, {400, {amount, 1, 0}}, {1000, {0, amount, 2}}});
    if (tracks & kS) setScaling(n, {{0, {1, 1, 1}}, {700, {1 + amount, 1, 2}}});
}

struct Spec {
    int32_t objectId, parentId;
    int tracks;
};

// The nodes in order, one vertex bound to each object id in the list.
void build(TestModel& m, std::span<const Spec> nodes, std::span<const int32_t> boundIds) {
    m.sequence(0, 1000);
    float amount = 0.25f;
    for (const Spec& s : nodes) {
        const auto index = static_cast<float>(m.document().nodes.size());
        addTracks(m.node(s.objectId, s.parentId, {index, 1, -index}), s.tracks, amount);
        amount += 0.125f;
    }
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<int32_t>> groups;
    for (int32_t id : boundIds) {
        points.push_back({1, static_cast<float>(points.size()), 2});
        groups.push_back({id});
    }
    m.geoset(points, groups);
}

void expectFastPosesLikeLiteral(std::span<const Spec> nodes, std::span<const int32_t> boundIds, const char* what) {
    TestModel literal, fast;
    build(literal, nodes, boundIds);
    build(fast, nodes, boundIds);
    literal->selectSequence(0);
    fast->selectSequence(0);
    FastPoser poser(*fast);
    for (int32_t t : {0, 250, 500, 501, 999, 1000}) {
        literal->poseAtTime(t);
        poser.poseAtTime(t);
        ASSERT_TRUE(samePose(*literal, *fast)) << what << " at " << t;
    }
}

TEST(Hierarchy, LoopsUnknownParentsAndSharedIds) {
    const Spec nodes[] = {
        {10, 99, kS},  // 0: an unknown parent is node 0 itself, a loop of one
        {11, 10, 0},   // 1
        {12, 13, 0},   // 2: 2 and 3 name each other
        {13, 12, kR},  // 3
        {14, 12, 0},   // 4: enters the loop at node 2, the first node carrying 12
        {12, -1, kT},  // 5: carries 12 too, so no node reaches it
        {16, 55, 0},   // 6: an unknown parent continues at node 0
        {17, 16, 0},   // 7
        {18, 18, kR},  // 8: its own parent
        {19, 18, 0},   // 9
    };
    TestModel m;
    build(m, nodes, {});
    m->selectSequence(0);
    // rotation, translation, scaling from an ancestor
    const int want[][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0},
                           {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        const NodeCursors& n = m->cursors[i];
        EXPECT_EQ(n.rotationFromAncestor, want[i][0]) << "node " << i;
        EXPECT_EQ(n.translationFromAncestor, want[i][1]) << "node " << i;
        EXPECT_EQ(n.scalingFromAncestor, want[i][2]) << "node " << i;
    }
    EXPECT_TRUE(flagsFollowTheWalk(*m));

    const int32_t bound[] = {10, 11, 12, 13, 14, 16, 17, 18, 19, 77};
    expectFastPosesLikeLiteral(nodes, bound, "fixed hierarchy");
}

// Small id ranges, so that loops, unknown parents and shared ids are everywhere, in many shapes.
TEST(Hierarchy, RandomTangledHierarchiesFollowTheWalk) {
    std::mt19937 rng(20241222);
    const auto below = [&](uint32_t n) { return static_cast<int32_t>(rng() % n); };
    for (int round = 0; round < 300; ++round) {
        const int32_t count = 1 + below(24);
        const int32_t ids = 1 + below(static_cast<uint32_t>(count) + 4);
        std::vector<Spec> nodes;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t parent = below(5) == 0 ? -1 : below(static_cast<uint32_t>(ids) + 2);  // a few unknown
            nodes.push_back({below(static_cast<uint32_t>(ids)), parent, below(4) == 0 ? below(8) : 0});
        }
        std::vector<int32_t> bound;
        for (int32_t k = 0; k < 12; ++k) bound.push_back(below(static_cast<uint32_t>(ids) + 1));

        TestModel m;
        build(m, nodes, {});
        m->selectSequence(0);
        ASSERT_TRUE(flagsFollowTheWalk(*m)) << "round " << round;
        expectFastPosesLikeLiteral(nodes, bound, "random hierarchy");
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tess::test
