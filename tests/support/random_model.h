#pragma once
// Generated models for differential tests and benchmarks. The model is filled in memory (not read
// from MDX bytes), so shapes that no reader would produce from a well-formed file are easy to ask
// for: parent loops, unknown ids, vertex groups past the group list, empty groups. The same seed and
// options always give the same model, on every platform.
#include <cstdint>
#include <memory>

#include "model/mdx_document.h"

namespace tess::test {

// splitmix64: small, fast, and the same sequence everywhere (unlike the standard distributions).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    int32_t range(int32_t lo, int32_t hi);  // uniform in lo..hi inclusive
    float real(float lo, float hi);        // uniform in [lo, hi)
    bool chance(double p);

private:
    uint64_t state_;
};

inline constexpr int32_t kMaxNodes = 300;  // as many as real models have, and then some

struct RandomModelOptions {
    int32_t geosetCount = 3;
    int32_t verticesPerGeoset = 40;
    int32_t trianglesPerGeoset = 20;
    int32_t matrixGroupsPerGeoset = 6;
    int32_t nodeCount = 16;  // clamped to kMaxNodes
    int32_t depth = 5;       // longest parent chain, counting the root
    int32_t sequenceCount = 3;
    int32_t sequenceLength = 1000;  // ms, varied a little per sequence
    int32_t keyStep = 20;           // mean key spacing, ms
    int32_t geosetAnimationCount = 2;
    double trackChance = 0.7;  // chance that a node has a track of a given kind in a sequence
    // The skeleton as separate chains of exactly `depth` nodes, every matrix group bound to a chain's
    // last node; otherwise a random tree with one chain of full depth.
    bool chains = false;
    // Parent loops, unknown parent and node ids, duplicate object ids, vertex groups past the group
    // list, empty groups, geoset-animation ids past the list, unsorted and duplicate key times,
    // non-unit quaternions, alpha outside 0..1, sequences of zero or negative length.
    bool malformed = false;
    // The chance of each geoset to move by skin weights (up to four of the nodes, weights summing to
    // 255; with malformed, sometimes a bone no node carries) instead of its matrix groups.
    double skinChance = 0;
};

// A document built from the options, as the reader could have made it from a file of that shape
// (both the sequence and the geoset chunk present). Posing it needs an AnimationState of its own.
std::shared_ptr<const MdxDocument> makeRandomDocument(uint64_t seed, const RandomModelOptions& options);

// A small shape drawn at random (sizes, depth, key density, malformed or not), for the differential
// test's cases.
RandomModelOptions randomOptions(uint64_t seed);

// The benchmark model: geosetCount geosets sharing one skeleton whose chains are `depth` nodes
// deep, totalVertices vertices in all, one sequence of sequenceLength ms with keys every keyStep ms
// on every track.
RandomModelOptions largeModelOptions(int32_t geosetCount, int32_t totalVertices, int32_t depth,
                                     int32_t sequenceLength, int32_t keyStep);

}  // namespace tess::test
