// Posing by skin weights: the blend of the weighted bones' matrices, in the literal posing and in
// the fast path, which must agree bit for bit and cursor for cursor.
#include <gtest/gtest.h>

#include <cstring>

#include "anim/fast_pose.h"
#include "math/d3dx_math.h"
#include "model/mdx_document.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

// Poses the same document along separate routes and compares the results as raw bits, so 0 and -0
// differ while a NaN equals an identical NaN. One AnimationState is posed by its own poseAtTime
// and serves as the reference; another is driven by a FastPoser bound to it. A sequence has to be
// selected in each state before posing, and the states are then posed at the same times, because
// posing also moves their key cursors.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both states must stand over the same document, since b is indexed with a's vertex and cursor
// counts. The cursors are compared as whole blocks, so a differing flag or factor counts even
// where the positions agree.
bool sameState(const AnimationState& a, const AnimationState& b) {
    if (a.animationTime != b.animationTime || a.vertices.size() != b.vertices.size()) return false;
    for (size_t g = 0; g < a.vertices.size(); ++g)
        for (size_t v = 0; v < a.vertices[g].size(); ++v) {
            const GeosetVertex &x = a.vertices[g][v], &y = b.vertices[g][v];
            if (x.color != y.color) return false;
            for (size_t k = 0; k < 3; ++k)
                if (!sameBits(x.position[k], y.position[k])) return false;
        }
    return std::memcmp(a.cursors.data(), b.cursors.data(), a.cursors.size() * sizeof(NodeCursors)) == 0;
}

// Bone A moves by (10, 0, 0), bone B by (0, 20, 0) throughout the sequence.
TEST(SkinPose, VerticesMoveByTheirWeightedBones) {
    using namespace test;
    // The key at time 0 matters: a track takes part only with a key exactly at the sequence start.
    // Two equal keys keep the offset constant at time 500.
    const auto slide = [](float x, float y) {
        return VectorTrack{.interpolation = 1, .keys = {{.time = 0, .value = {x, y, 0}}, {.time = 1000, .value = {x, y, 0}}}};
    };
    // Each skin row holds four bone ids followed by their four weights out of 255. In the third
    // row bone 9 has weight 0, so only bone B moves that vertex.
    GeosetDesc geoset{.vertices = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                      .matrixGroups = {{0}},
                      .keepEmpty = {"GNDX"},
                      .lod = 0,
                      .skin = {{0, 1, 0, 0, 255, 0, 0, 0},
                               {0, 1, 0, 0, 128, 127, 0, 0},
                               {9, 1, 0, 0, 0, 255, 0, 0},
                               {200, 0, 0, 0, 255, 0, 0, 0}}};  // bone 200: no such node, left unmoved
    const auto load = readMdxDocument(MdxBuilder()
                                          .version(1000)
                                          .sequences({{.name = "Stand", .start = 0, .end = 1000}})
                                          .geosets({geoset})
                                          .bones({{.name = "A", .objectId = 0, .translation = slide(10, 0)},
                                                  {.name = "B", .objectId = 1, .translation = slide(0, 20)}})
                                          .pivots({{0, 0, 0}, {0, 0, 0}})
                                          .build());
    AnimationState literal(load.document);
    literal.selectSequence(0);
    // Copied after the selection and before any posing, so both states start from the same
    // cursors.
    AnimationState fast = literal;
    FastPoser poser(fast);
    literal.poseAtTime(500);
    poser.poseAtTime(500);
    ASSERT_TRUE(sameState(literal, fast));
    // The second vertex blends both slides: x = 1 + 10 * 128 / 255, about 6.02, and y = 1 + 20 *
    // 127 / 255, about 10.96.
    const float expected[4][2] = {{11, 1}, {1 + 10 * 128 / 255.0f, 1 + 20 * 127 / 255.0f}, {1, 21}, {1, 1}};
    for (size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(literal.vertices[0][v].position[0], expected[v][0], 1e-4f);
        EXPECT_NEAR(literal.vertices[0][v].position[1], expected[v][1], 1e-4f);
        EXPECT_FLOAT_EQ(literal.vertices[0][v].position[2], 1);
    }
}

// The positions a sink is given, as poseAtTime puts them in the state.
class Collect final : public PositionSink {
public:
    // Copying s gives the arrays their shape; a vertex that is not handed over keeps its position
    // from s.
    explicit Collect(const AnimationState& s) : vertices(s.vertices) {}
    bool wants(size_t) const override { return true; }
    void vertex(size_t g, const D3DXMATRIX& m, const float bind[3], uint32_t index) override {
        transformPoint(m, bind, vertices[g][index].position);
    }
    // The batch form: entry i of the three coordinate arrays belongs to vertex index[i] of geoset
    // g. It goes through vertex() so that both forms use the same arithmetic.
    void run(size_t g, const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs, const uint32_t* index,
             size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            const float bind[3] = {xs[i], ys[i], zs[i]};
            vertex(g, m, bind, index[i]);
        }
    }
    std::vector<std::vector<GeosetVertex>> vertices;
};

// Generated models, half of their geosets skinned (malformed ones with bones no node carries),
// posed forward through every sequence, every other one with visibility animation: the fast poses and the sink's positions are the literal ones.
TEST(SkinPose, FastPathMatchesTheLiteralPoseOnGeneratedModels) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        test::RandomModelOptions options = test::randomOptions(seed);
        options.skinChance = 0.5;
        const auto document = test::makeRandomDocument(seed, options);
        // Three states share the document but keep their own cursors.
        AnimationState literal(document), fast(document), sunk(document);
        FastPoser poser(fast), sinkPoser(sunk);
        for (int32_t s = 0; s < static_cast<int32_t>(document->sequences.size()); ++s) {
            literal.selectSequence(s);
            fast.selectSequence(s);
            sunk.selectSequence(s);
            literal.visibilityAnimationEnabled = fast.visibilityAnimationEnabled = sunk.visibilityAnimationEnabled = s % 2;
            // Time only runs forward within a sequence, as cursors do not step back. With 0..100
            // the poses fall at 0, 37 and 74.
            for (int32_t t = literal.sequenceStart; t <= literal.sequenceEnd; t += 37) {
                literal.poseAtTime(t);
                poser.poseAtTime(t);
                ASSERT_TRUE(sameState(literal, fast)) << "sequence " << s << " at " << t;
                Collect sink(literal);
                // Called at every time the literal state is posed, because a cursor advances at
                // most one key per evaluation and a skipped time could leave it behind.
                sinkPoser.posePositions(t, sink);
                for (size_t g = 0; g < sink.vertices.size(); ++g)
                    for (size_t v = 0; v < sink.vertices[g].size(); ++v)
                        for (size_t k = 0; k < 3; ++k)
                            ASSERT_TRUE(sameBits(sink.vertices[g][v].position[k], literal.vertices[g][v].position[k]))
                                << "sink, sequence " << s << " at " << t;
            }
        }
    }
}

}  // namespace
}  // namespace tess
