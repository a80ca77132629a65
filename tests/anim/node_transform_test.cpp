/*
 * Checks how a node's tracks and those of its ancestors move a vertex, and how evaluation moves
 * the key cursors. The first test builds a small hierarchy per table row, binds one vertex to one
 * node, poses the model and compares the vertex with a position worked out by hand. The second
 * calls the evaluation directly and reads cursors and matrix. Both need the nodes and tracks in
 * place before selectSequence, since the pose depends on the active flags and cursors it sets.
 */
#include <gtest/gtest.h>

#include "anim/node_transform.h"
#include "math/d3dx_math.h"
#include "test_model.h"

namespace tess::test {
namespace {

using Vec = std::array<float, 3>;

// Adds a one-vertex geoset bound to the node with the given object id, poses it at t and returns
// the vertex.
Vec posed(TestModel& m, int32_t objectId, Vec point, int32_t t) {
    m.geoset({point}, {{objectId}});
    m->selectSequence(0);
    m->poseAtTime(t);
    const float* p = m->vertices[0][0].position;
    return {p[0], p[1], p[2]};
}

void expectNear(const Vec& got, const Vec& want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << ", component " << i;
}

// Turns (1, 0, 0) into (0, 1, 0). Its time is the start of the sequence, which a track needs to be
// active.
const QuaternionKey kQuarterZAt0{0, {0, 0, kSin45, kCos45}};

TEST(NodeTransform, ChainsAsTheyCompose) {
    struct Case {
        const char* what;
        void (*build)(TestModel&);
        int32_t objectId;
        Vec point, want;
        int32_t t = 0;
    };
    // Each expected vertex is exact arithmetic; in the first row the offset (1, 0, 0) from the
    // pivot turns to (0, 1, 0), giving (1, 1, 0).
    const Case cases[] = {
        {"quarter turn about the pivot",
         [](TestModel& m) { setRotation(m.node(0, -1, {1, 0, 0}), {kQuarterZAt0}); }, 0, {2, 0, 0}, {1, 1, 0}},
        {"child without tracks follows the rotating, moving parent",
         [](TestModel& m) {
             ModelNode& parent = m.node(0);
             setRotation(parent, {kQuarterZAt0});
             setTranslation(parent, {{0, {1, 0, 0}}});
             // Were this track to count, the vertex would end at z = 1.
             setTranslation(m.node(1, 0), {{50, {0, 0, 1}}});  // not at the start: inactive
         },
         1, {1, 0, 0}, {1, 1, 0}},
        {"the parent's rotation does not turn the child's translation",
         [](TestModel& m) {
             ModelNode& parent = m.node(0);
             setRotation(parent, {kQuarterZAt0});
             setTranslation(parent, {{0, {1, 0, 0}}});
             setTranslation(m.node(1, 0), {{0, {0, 0, 1}}});
         },
         1, {1, 0, 0}, {1, 1, 1}},
        {"scaling is about the origin, not the pivot",
         [](TestModel& m) { setScaling(m.node(0, -1, {1, 0, 0}), {{0, {2, 2, 2}}}); }, 0, {1, 0, 0}, {2, 0, 0}},
        {"scale, then rotate about the pivot, then translate",
         [](TestModel& m) {
             // (1, 0, 0) scales to (2, 0, 0), turns about the pivot to (1, 1, 0), then moves to z
             // = 5.
             ModelNode& n = m.node(0, -1, {1, 0, 0});
             setScaling(n, {{0, {2, 2, 2}}});
             setRotation(n, {kQuarterZAt0});
             setTranslation(n, {{0, {0, 0, 5}}});
         },
         0, {1, 0, 0}, {1, 1, 5}},
        {"pivots stay where the bind pose has them under a moving parent",
         [](TestModel& m) {
             // The child turns (2, 0, 0) about x = 1 to (1, 1, 0), and only then does the parent
             // add 10.
             setTranslation(m.node(0), {{0, {10, 0, 0}}});
             setRotation(m.node(1, 0, {1, 0, 0}), {kQuarterZAt0});
         },
         1, {2, 0, 0}, {11, 1, 0}},
        {"the node turns about its own pivot first, then about the parent's",
         [](TestModel& m) {
             // The child gives (1, 1, 0) and the parent (-1, 1, 0); the opposite order would give
             // (-1, -1, 0).
             setRotation(m.node(0), {kQuarterZAt0});
             setRotation(m.node(1, 0, {1, 0, 0}), {kQuarterZAt0});
         },
         1, {2, 0, 0}, {-1, 1, 0}},
        {"translations of the chain add up",
         [](TestModel& m) {
             setTranslation(m.node(0), {{0, {1, 0, 0}}});
             m.node(1, 0);
             setTranslation(m.node(2, 1), {{0, {0, 2, 0}}});
         },
         2, {0, 0, 0}, {1, 2, 0}},
        {"scalings of the chain multiply",
         [](TestModel& m) {
             setScaling(m.node(0), {{0, {2, 1, 1}}});
             setScaling(m.node(1, 0), {{0, {3, 1, 1}}});
         },
         1, {1, 1, 1}, {6, 1, 1}},
        {"fraction 1.5 extrapolates the translation",
         [](TestModel& m) {
             // At t = 25 one step leads to the keys at 10 and 20, so the fraction is (25 - 10) /
             // 10 = 1.5. The nines would show up if an outer key were used.
             setTranslation(m.node(0), {{0, {9, 9, 9}}, {10, {0, 0, 0}}, {20, {10, 0, 0}}, {30, {9, 9, 9}}});
         },
         0, {0, 0, 0}, {15, 0, 0}, 25},
        {"opposite-sign keys take the shorter arc",
         [](TestModel& m) {
             // Both keys are the same turn with opposite signs; blending them without flipping one
             // would cancel to zero halfway.
             setRotation(m.node(0), {kQuarterZAt0, {100, {0, 0, -kSin45, -kCos45}}});
         },
         0, {1, 0, 0}, {0, 1, 0}, 50},
        {"a quaternion not of unit length is used as stored",
         [](TestModel& m) { setRotation(m.node(0), {{0, {0, 0, 0.5f, 0.5f}}}); }, 0, {1, 0, 0}, {0.5f, 0.5f, 0}},
        {"an unknown parent id continues the chain at node 0",
         [](TestModel& m) {
             setTranslation(m.node(0), {{0, {1, 0, 0}}});
             m.node(1, 42);
         },
         1, {0, 0, 0}, {1, 0, 0}},
        {"a parent loop ends before repeating a node: each translation once",
         [](TestModel& m) {
             // Keeps list index and object id equal, and stays outside the loop of nodes 1 and 2.
             m.node(0);
             setTranslation(m.node(1, 2), {{0, {1, 0, 0}}});
             setTranslation(m.node(2, 1), {{0, {0, 1, 0}}});
         },
         1, {0, 0, 0}, {1, 1, 0}},
        {"node 0 naming an unknown parent is its own root: its turn once",
         [](TestModel& m) { setRotation(m.node(0, 99), {kQuarterZAt0}); }, 0, {1, 0, 0}, {0, 1, 0}},
    };
    // A fresh model per row keeps cursors and nodes from carrying over.
    for (const auto& c : cases) {
        TestModel m;
        m.sequence(0, 100);
        c.build(m);
        expectNear(posed(m, c.objectId, c.point, c.t), c.want, c.what);
    }
}

TEST(NodeTransform, EvaluationStepsTheCursorsFromTheNodeTowardsTheRoot) {
    // Both nodes have keys at 0, 10, 20; one evaluation of the child's chain at t = 15 steps both.
    TestModel m;
    m.sequence(0, 20);
    const std::vector<VectorKey> keys = {{0, {0, 0, 0}}, {10, {1, 0, 0}}, {20, {2, 0, 0}}};
    setTranslation(m.node(0), keys);
    setTranslation(m.node(1, 0), keys);
    m->selectSequence(0);
    // evaluateTranslation takes no time argument, so the time is set on the model.
    m->animationTime = 15;
    D3DXMATRIX r;
    m->evaluateTranslation(1, &r);
    EXPECT_EQ(m->cursors[0].translationKey, 1);
    EXPECT_EQ(m->cursors[1].translationKey, 1);
    EXPECT_FLOAT_EQ(m->cursors[0].translationFactor, 0.5f);
    EXPECT_FLOAT_EQ(r.m[3][0], 3.0f);  // 1.5 from each
    // A chain whose flags say it takes no part is not walked by the bone matrix.
    m->selectSequence(0);
    // Cleared after selectSequence, which would derive both flags again.
    m->cursors[1].translationActive = 0;
    m->cursors[1].translationFromAncestor = 0;
    anim::boneMatrix(*m, 1, &r);
    // Node 0 still has an active track, so its cursor resting at key 0 shows that the chain was
    // not walked.
    EXPECT_EQ(m->cursors[0].translationKey, 0);
    EXPECT_EQ(r.m[3][0], 0.0f);
}

}  // namespace
}  // namespace tess::test
