/*
 * Poses small in-memory models at chosen times and compares the resulting vertices with values
 * worked out by hand. A test that poses first assembles the document, because the first -> on a
 * TestModel creates the animation state and building calls abort after that. It then selects a
 * sequence, which places the key cursors, and calls poseAtTime, which steps them. Cursors carry
 * over from pose to pose, so the order of poses within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/pose.h"
#include "test_model.h"

namespace tess::test {
namespace {

float x0(TestModel& m, size_t v = 0) { return m->vertices[0][v].position[0]; }
uint32_t color(TestModel& m, size_t v = 0) { return m->vertices[0][v].color; }

TEST(PoseAtTime, PosesOnlyInsideTheSequence) {
    TestModel m;
    m.sequence(1000, 2000);
    setTranslation(m.node(0), {{1000, {5, 0, 0}}});
    m.geoset({{0, 0, 0}}, {{0}});
    m->selectSequence(0);
    const struct {
        int32_t t;
        bool poses;
    } cases[] = {{999, false}, {1000, true}, {2000, true}, {2001, false}, {-2147483647 - 1, false}, {2147483647, false}};
    // The -1 written before each call differs from both the bind position 0 and the posed 5, so
    // finding it afterwards proves that no vertex was written.
    for (const auto& c : cases) {
        m->vertices[0][0].position[0] = -1;
        m->poseAtTime(c.t);
        EXPECT_EQ(x0(m), c.poses ? 5.0f : -1.0f) << "t=" << c.t;
        // The time is stored even when the pose is skipped, as a wrapping difference: for the
        // lowest int32 it is 2147482648.
        EXPECT_EQ(m->animationTime, static_cast<int32_t>(static_cast<uint32_t>(c.t) - 1000u)) << "t=" << c.t;
    }
}

TEST(PoseAtTime, IntervalAtTheEndsOfTheTimeRange) {
    // end - start does not fit 32 bits; the pose must still happen inside the interval.
    TestModel m;
    m.sequence(-2000000000, 2000000000);
    setTranslation(m.node(0), {{-2000000000, {5, 0, 0}}});
    m.geoset({{0, 0, 0}}, {{0}});
    m->selectSequence(0);
    // The elapsed time, 3500000000, exceeds the int32 maximum 2147483647 as well.
    m->poseAtTime(1500000000);
    EXPECT_EQ(x0(m), 5.0f);
}

TEST(PoseVertices, BoneMatrixIsComputedAfreshForEveryVertex) {
    // Keys 0, 10, 0, 0 at 0, 10, 20, 30, first pose at 25: each vertex's evaluation steps the
    // cursor once more, so the three vertices of one node see different keys in the same pose.
    TestModel m;
    m.sequence(0, 30);
    setTranslation(m.node(0), {{0, {0, 0, 0}}, {10, {10, 0, 0}}, {20, {0, 0, 0}}, {30, {0, 0, 0}}});
    m.geoset({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0}}, {0, 0, 0});
    m->selectSequence(0);
    m->poseAtTime(25);
    // Fraction (25 - 10) / 10 = 1.5 is not clamped: 10 + 1.5 * (0 - 10) = -5.
    EXPECT_FLOAT_EQ(x0(m, 0), -5.0f);  // keys 1..2 at fraction 1.5
    EXPECT_FLOAT_EQ(x0(m, 1), 0.0f);   // keys 2..3 at fraction 0.5
    EXPECT_FLOAT_EQ(x0(m, 2), 0.0f);
}

TEST(PoseVertices, WhichNodeMovesAVertex) {
    TestModel m;
    m.sequence(0, 10);
    // Shifts of 1 and 100 show any share taken from node 1: an average would give 50.5, a sum 101.
    setTranslation(m.node(0), {{0, {1, 0, 0}}});
    setTranslation(m.node(1), {{0, {100, 0, 0}}});
    m.node(2);  // no tracks
    // Groups: {0, 1} follows node 0 only; {2} does not move; {} binds to no node; group 5 does not exist.
    m.geoset({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1}, {2}, {}}, {0, 1, 2, 5});
    m->selectSequence(0);
    m->poseAtTime(0);
    EXPECT_EQ(x0(m, 0), 1.0f);
    EXPECT_EQ(x0(m, 1), 0.0f);
    EXPECT_EQ(x0(m, 2), 0.0f);
    EXPECT_EQ(x0(m, 3), 0.0f);
}

TEST(PoseVertices, AlphaIsSteppedNotInterpolated) {
    TestModel m;
    m.sequence(0, 1000);
    m.node(0).geosetAnimationId = m.geosetAnimation({{0, 1.0f}, {500, 0.0f}});
    m.geoset({{0, 0, 0}}, {{0}});
    m->visibilityAnimationEnabled = 1;
    m->selectSequence(0);
    // Interpolating would already give alpha 0x7F at 250; stepping holds 0xFF up to 499 and drops
    // to 0 exactly at the key.
    const struct {
        int32_t t;
        uint32_t color;
    } frames[] = {{0, 0xFFFFFFFF}, {250, 0xFFFFFFFF}, {499, 0xFFFFFFFF}, {500, 0x00FFFFFF}, {750, 0x00FFFFFF},
                  {1000, 0x00FFFFFF}};
    for (const auto& f : frames) {
        m->poseAtTime(f.t);
        EXPECT_EQ(color(m), f.color) << "t=" << f.t;
    }
}

TEST(PoseVertices, OpaqueWithoutAnAlphaTrackToFollow) {
    struct Case {
        const char* what;
        bool visibility;
        int32_t groupVertex;  // vertex group of the one vertex
        bool corruptId;
    } cases[] = {
        {"visibility animation disabled", false, 0, false},
        {"vertex in a group that does not exist", true, 3, false},
        {"vertex in a group without nodes", true, 1, false},
        {"geoset animation id beyond the animations read", true, 0, true},
    };
    for (const auto& c : cases) {
        TestModel m;
        m.sequence(0, 100);
        ModelNode& n = m.node(0);
        n.geosetAnimationId = m.geosetAnimation({{0, 0.5f}});
        if (c.corruptId) n.geosetAnimationId = 7;
        // Group 1 exists but is empty, while group 3 is past the end of the list. Following the
        // 0.5 key would give 0x7FFFFFFF, so white proves the track was left out.
        m.geoset({{0, 0, 0}}, {{0}, {}}, {static_cast<uint8_t>(c.groupVertex)});
        m->visibilityAnimationEnabled = c.visibility;
        m->selectSequence(0);
        // Selecting leaves the flag clear for an id out of range, so it is set by hand to make the
        // pose itself meet the bad id.
        if (c.corruptId) m->cursors[0].alphaActive = 1;  // as if an earlier selection had placed it
        // A colour that is neither white nor the track's shows that the pose writes white instead
        // of leaving the old value.
        m->vertices[0][0].color = 0x12345678;
        m->poseAtTime(0);
        EXPECT_EQ(color(m), 0xFFFFFFFFu) << c.what;
    }
}

TEST(AlphaColor, TruncatesAndKeepsTheLowByte) {
    // Alpha times 255 is cut to an integer and its low byte goes on top of 0xFFFFFF: 0.5 gives
    // 127.5, so 0x7F, and 510 is 0x1FE, so 0xFE. NaN and values too large for an integer give
    // alpha 0.
    const struct {
        float alpha;
        uint32_t color;
    } cases[] = {
        {1.0f, 0xFFFFFFFF}, {0.5f, 0x7FFFFFFF}, {0.0f, 0x00FFFFFF}, {-0.001f, 0x00FFFFFF},
        {-1.0f / 255.0f, 0xFFFFFFFF},  // -1 keeps its low byte
        {2.0f, 0xFEFFFFFF},            // 510
        {std::numeric_limits<float>::quiet_NaN(), 0x00FFFFFF},
        {std::numeric_limits<float>::infinity(), 0x00FFFFFF},
        {1e30f, 0x00FFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(anim::alphaColor(c.alpha), c.color) << c.alpha;
}

TEST(PoseVertices, NormalsTexCoordsAndBindVerticesStay) {
    TestModel m;
    m.sequence(0, 10);
    // A quarter turn about z takes (1, 2, 3) to (-2, 1, 3).
    setRotation(m.node(0), {{0, {0, 0, kSin45, kCos45}}});
    m.geoset({{1, 2, 3}}, {{0}}).bindVertices[0].texCoord[0] = 0.25f;
    m->selectSequence(0);
    m->poseAtTime(5);
    const GeosetVertex& v = m->vertices[0][0];
    const GeosetVertex& b = m.document().geosets[0].bindVertices[0];
    EXPECT_NEAR(v.position[0], -2.0f, 1e-5f);
    EXPECT_EQ(b.position[0], 1.0f);
    EXPECT_EQ(v.normal[2], 1.0f);
    EXPECT_EQ(v.normal[0], 0.0f);
    EXPECT_EQ(v.texCoord[0], 0.25f);
}

}  // namespace
}  // namespace tess::test
