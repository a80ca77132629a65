// Scalar tracks evaluated as the game draws a model: which keys count in a sequence, the wrap
// from the last key to the first, the interpolation types and global sequences.
#include <gtest/gtest.h>

#include <vector>

#include "anim/drawn_alpha.h"
#include "anim/track_value.h"

namespace tess::anim {
namespace {

// Checks trackValue and the geoset alpha built on scalar tracks against values worked out by hand.
// A Track owns the keys and tangents, its view() hands them to trackValue, and at() supplies the
// clock: the sequence bounds, the current time and the global sequence lengths. The two numbers
// passed between track and clock are the static value and the default, kept different in most
// tests so that a result shows which one was used.
struct Track {
    uint32_t interpolation = 1;
    std::vector<ScalarKey> keys;
    // Tangents, matched to the keys by position; left empty, a Hermite track runs linearly.
    std::vector<ScalarKey> in = {}, out = {};
    int32_t globalSequence = -1;
    ScalarTrack<ScalarKey> view() const { return {keys, in, out, interpolation, globalSequence}; }
};

TrackTime at(int32_t time, int32_t start = 100, int32_t end = 500, std::span<const uint32_t> global = {}) {
    return {.bindPose = false, .sequenceStart = start, .sequenceEnd = end, .time = time, .globalSequences = global};
}

// The wrap from 400 to 200 spans 100 up to the end plus 100 from the start, so at 450 a quarter is
// done: 1 - 50 / 200 = 0.75. The 1.25 at 150 needs a share of -0.25 on that falling line, so the
// share is not clamped to 0..1.
TEST(TrackValue, KeysOfTheSequenceInterpolatedAndWrapped) {
    // Sequence 100..500; keys at 200 (0) and 400 (1), and keys outside it that never count.
    const std::vector<ScalarKey> keys = {{0, 0.3f}, {200, 0}, {400, 1}, {600, 0.7f}};
    struct Case {
        const char* what;
        uint32_t interpolation;
        int32_t time;
        float value;
    } const cases[] = {
        {"between, linear", 1, 300, 0.5f},
        {"on a key", 1, 400, 1.0f},
        {"after the last key: towards the first across the wrap", 1, 450, 0.75f},
        {"before the first key: the same line, extended", 1, 150, 1.25f},
        {"between, no interpolation", 0, 399, 0.0f},
        {"after the last, no interpolation", 0, 450, 1.0f},
        {"before the first, no interpolation: the last key", 0, 150, 1.0f},
        {"an unknown type holds like none", 7, 300, 0.0f},
        {"Hermite without tangents: linear", 2, 300, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(trackValue(Track{c.interpolation, keys}.view(), 0.4f, 1.0f, at(c.time)), c.value) << c.what;
}

// The 9s are the tangents on the outer sides of the two keys and must not enter the result.
// Halfway, Hermite gives 0.125 * 2 + 0.5 * 1 = 0.75 and Bezier gives 0.375 * 2 + 0.125 * 1 =
// 0.875.
TEST(TrackValue, TangentsShapeHermiteAndBezier) {
    // From 0 (out-tangent 2) to 1 (in-tangent 0), halfway.
    Track t{2, {{200, 0}, {400, 1}}, {{200, 9}, {400, 0}}, {{200, 2}, {400, 9}}};
    EXPECT_FLOAT_EQ(trackValue(t.view(), 0, 1, at(300)), 0.75f);
    t.interpolation = 3;
    EXPECT_FLOAT_EQ(trackValue(t.view(), 0, 1, at(300)), 0.875f);
}

TEST(TrackValue, WhatStandsInForKeys) {
    // Left at its defaults, unlike at(), which clears bindPose; the track's key is then ignored.
    const TrackTime bind{};
    struct Case {
        const char* what;
        Track track;
        TrackTime when;
        float value;
    } const cases[] = {
        {"no keys: the static value", {1, {}}, at(300), 0.4f},
        {"the bind pose: the static value", {1, {{100, 0}}}, bind, 0.4f},
        {"no key in the sequence: the default, not the static value", {1, {{0, 0}, {600, 0}}}, at(300), 1.0f},
        {"one key: its value throughout", {1, {{450, 0.2f}}}, at(150), 0.2f},
        {"keys of one value", {1, {{100, 0.6f}, {300, 0.6f}, {500, 0.6f}}}, at(450), 0.6f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(trackValue(c.track.view(), 0.4f, 1.0f, c.when), c.value) << c.what;
}

TEST(TrackValue, GlobalSequencesRunOnTheirOwnClock) {
    // Ids 0 and 1 name these lengths, so id 2 is the first that names none.
    const std::vector<uint32_t> lengths = {1000, 0};
    struct Case {
        const char* what;
        Track track;
        int32_t time;
        float value;
    } const cases[] = {
        // 2250 ms into the sequence is 250 ms into the global sequence.
        {"time since the sequence start, modulo the length", {1, {{0, 0}, {1000, 1}}, {}, {}, 0}, 5000 + 2250, 0.25f},
        {"a first key past the length holds", {1, {{1500, 0.4f}, {2000, 0.9f}}, {}, {}, 0}, 5300, 0.4f},
        {"a length of 0 is time 0", {1, {{0, 0.2f}, {10, 0.8f}}, {}, {}, 1}, 5300, 0.2f},
        {"an id naming no global sequence: the sequence's clock", {1, {{5000, 0}, {9000, 1}}, {}, {}, 2}, 6000, 0.25f},
    };
    // With the sequence at 5000..9000, the unknown id yields (6000 - 5000) / 4000 = 0.25.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(trackValue(c.track.view(), 0.4f, 1.0f, at(c.time, 5000, 9000, lengths)), c.value) << c.what;
}

TEST(DrawnAlpha, TheLastGeosetAnimationNamingTheGeosetFadesIt) {
    MdxDocument model;
    model.sequences = {{.start = 0, .end = 1000, .name = "Stand"}};
    model.geosets.resize(3);
    model.geosetAnimations.resize(3);
    model.geosetAnimations[0].geosetId = 1, model.geosetAnimations[0].staticAlpha = 0.2f;
    model.geosetAnimations[1].geosetId = 1, model.geosetAnimations[1].staticAlpha = 0.7f;
    // Its static alpha stays at the default, which the bind pose check below expects to be 1.
    model.geosetAnimations[2].geosetId = 2;
    model.geosetAnimations[2].alphaKeys = {{0, 0}};
    const TrackTime when = sequenceTime(model, 0, 500);
    // No geoset animation names geoset 0, so it stays opaque.
    EXPECT_EQ(geosetAlpha(model, 0, when), 1.0f);
    EXPECT_EQ(geosetAlpha(model, 1, when), 0.7f);
    EXPECT_EQ(geosetAlpha(model, 2, when), 0.0f);
    EXPECT_EQ(geosetAlpha(model, 2, sequenceTime(model, 5, 500)), 1.0f);  // no such sequence: the bind pose
    // The threshold is inclusive: exactly 5 / 255 still shows.
    EXPECT_FALSE(alphaShows(4.9f / 255));
    EXPECT_TRUE(alphaShows(5.0f / 255));
}

}  // namespace
}  // namespace tess::anim
