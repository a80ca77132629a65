/*
 * Generates a whole model document in memory from a seed and a set of options. Sequences are drawn
 * first, because their intervals steer the key times of the tracks, then geoset animations, nodes,
 * geosets and last the skin weights. One Rng goes by reference through the helpers, so adding,
 * removing or moving a draw changes what later draws give for the same seed. With the malformed
 * option the same steps also plant broken ids, times and counts. The options themselves can be
 * drawn from a seed too, or set for a large chained model.
 */
#include "tests/support/random_model.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tess::test {

// SplitMix64: the state only steps by an odd constant, and the shifts and multiplications scramble
// a copy of it.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included. When hi <= lo it returns lo without drawing, so the random sequence does
// not advance.
int32_t Rng::range(int32_t lo, int32_t hi) {
    if (hi <= lo) return lo;
    // The difference is taken in 64 bits because a wide range does not fit int32_t. For 0 to 3 the
    // span is 4.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
}

float Rng::real(float lo, float hi) {
    // The top 53 bits times 2^-53 give a unit in [0, 1); rounding to float afterwards can still
    // produce hi itself.
    const double unit = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    return static_cast<float>(lo + (hi - lo) * unit);
}

// Draws once even when p is 0 (always false) or 1 (always true), so the later draws do not depend
// on p.
bool Rng::chance(double p) { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0) < p; }

namespace {

struct Interval {
    int32_t start, end;
};

// Key times of one track over the whole time line: for each sequence, either a key exactly at its
// start followed by keys about keyStep apart until just past its end (the track takes part), or
// now and then keys inside it that miss the start (it does not).
std::vector<int32_t> trackTimes(Rng& rng, const RandomModelOptions& o, std::span<const Interval> sequences) {
    std::vector<int32_t> times;
    for (const Interval& s : sequences) {
        if (rng.chance(o.trackChance)) {
            times.push_back(s.start);
            if (rng.chance(0.05)) times.push_back(s.start);  // two keys at the start: the first wins
            int32_t t = s.start;
            // The test comes before the step, so the last key lands past the end: with the end at
            // 100 and t at 90, a step of 30 adds 120 and stops. An interval that ends before it
            // starts gets no steps.
            while (t <= s.end) {
                // Uniform from 1 to twice keyStep, so about keyStep on average; the minimum of 1
                // guarantees that the loop ends.
                t += rng.range(1, std::max(1, 2 * o.keyStep));
                times.push_back(t);
                if (rng.chance(0.03)) times.push_back(t);  // zero-length key interval
            }
        } else if (rng.chance(0.3) && s.end > s.start + 1) {
            times.push_back(rng.range(s.start + 1, s.end));
        }
    }
    // Swapping neighbours puts keys out of time order; one time can be carried on through several
    // swaps.
    if (o.malformed) {
        for (size_t i = 1; i < times.size(); ++i)
            if (rng.chance(0.04)) std::swap(times[i - 1], times[i]);
    }
    return times;
}

void randomQuaternion(Rng& rng, const RandomModelOptions& o, const float* previous, float out[4]) {
    if (previous && rng.chance(0.1)) {  // the same rotation again, sometimes with the other sign
        const float sign = rng.chance(0.5) ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) out[i] = sign * previous[i];
        return;
    }
    // Braced initialisers are evaluated left to right, so the three draws have a fixed order on
    // every compiler.
    float axis[3] = {rng.real(-1, 1), rng.real(-1, 1), rng.real(-1, 1)};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const float angle = rng.real(-3.14159265f, 3.14159265f);
    // Normalises the axis and applies sin(angle / 2) in one factor; x, y, z come first and w last.
    // A near-zero axis is not divided by its length.
    const float s = std::sin(angle / 2) / (length > 1e-6f ? length : 1.0f);
    out[0] = axis[0] * s, out[1] = axis[1] * s, out[2] = axis[2] * s, out[3] = std::cos(angle / 2);
    // A negated quaternion is the same rotation, so only the numbers change, not the pose at the
    // key.
    if (rng.chance(0.2))
        for (int i = 0; i < 4; ++i) out[i] = -out[i];
    if (o.malformed && rng.chance(0.1)) {
        const float scale = rng.real(0.5f, 2.0f);
        for (int i = 0; i < 4; ++i) out[i] *= scale;
    }
}

float randomAlpha(Rng& rng, const RandomModelOptions& o) {
    if (o.malformed && rng.chance(0.1)) {
        static constexpr float kOdd[] = {1.5f, -0.25f, 2.0f, 1.0039f};
        return kOdd[rng.range(0, 3)];
    }
    // Three cases in four give exactly 0, 1 or 0.5, values a uniform draw would hardly ever hit.
    switch (rng.range(0, 3)) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return 0.5f;
        default: return rng.real(0, 1);
    }
}

// Each interval goes both into the returned list, which trackTimes works from, and into the
// document.
std::vector<Interval> makeSequences(Rng& rng, const RandomModelOptions& o, MdxDocument& m) {
    std::vector<Interval> out;
    int32_t t = rng.range(0, 1) ? 0 : rng.range(1, 3000);
    // Far along the time line, float sample times no longer land on every millisecond.
    if (o.malformed && rng.chance(0.15)) t = rng.range(1 << 24, 1 << 30);
    const int32_t count = std::max(0, o.sequenceCount);
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = o.sequenceLength;
        // A single well-formed sequence keeps exactly the length asked for; otherwise 1000 becomes
        // something from 500 to 1500.
        if (count > 1 || o.malformed) length = std::max(0, static_cast<int32_t>(static_cast<float>(length) * rng.real(0.5f, 1.5f)));
        if (o.malformed && rng.chance(0.1)) length = rng.range(0, 140);  // zero or one frame
        Interval s{t, t + length};
        if (o.malformed && rng.chance(0.05)) s.end = s.start - rng.range(1, 200);
        out.push_back(s);
        m.sequences.push_back(Sequence{s.start, s.end, "Seq" + std::to_string(i), 0});
        // The maximum is needed because a malformed sequence may end before it starts. The next
        // one begins exactly on that time or 1 to 400 later.
        t = std::max(s.start, s.end) + (rng.chance(0.3) ? 0 : rng.range(1, 400));
    }
    // Set even with no sequences, so an empty list still counts as a present chunk.
    m.hasSequenceChunk = true;
    return out;
}

// Parent indices (-1 for roots) and node depths. With chains, the skeleton is separate chains of
// exactly `depth` nodes.
std::vector<int32_t> makeHierarchy(Rng& rng, const RandomModelOptions& o, int32_t n, bool chains) {
    std::vector<int32_t> parent(n, -1), level(n, 0);
    const int32_t depth = std::max(1, o.depth);
    for (int32_t i = 1; i < n; ++i) {
        if (chains) {
            // With depth 4, nodes 0 to 3 form one chain and node 4 is the root of the next.
            if (i % depth != 0) parent[i] = i - 1;
        } else if (i < depth) {
            parent[i] = i - 1;  // one chain reaches the full depth
        } else if (!rng.chance(0.15)) {
            // Looks for a parent that still has room below it; after eight misses the node stays a
            // root.
            for (int tries = 0; tries < 8; ++tries) {
                const int32_t p = rng.range(0, i - 1);
                if (level[p] + 1 < depth) {
                    parent[i] = p;
                    break;
                }
            }
        }
        // Parents have lower indices than their children, so the parent's level is already known
        // here and the hierarchy cannot contain a loop.
        level[i] = parent[i] < 0 ? 0 : level[parent[i]] + 1;
    }
    return parent;
}

}  // namespace

std::shared_ptr<const MdxDocument> makeRandomDocument(uint64_t seed, const RandomModelOptions& o) {
    Rng rng(seed);
    auto model = std::make_shared<MdxDocument>();
    MdxDocument& m = *model;
    m.modelName = "Random" + std::to_string(seed % 1000);
    const std::vector<Interval> sequences = makeSequences(rng, o, m);

    // Geoset animations.
    const int32_t gaCount = std::max(0, o.geosetAnimationCount);
    m.geosetAnimations.assign(gaCount, GeosetAnimation{});
    for (GeosetAnimation& ga : m.geosetAnimations) {
        // The draw is made before the track's own draws, and the animation keeps its default
        // fields.
        if (rng.chance(0.15)) continue;  // no alpha track
        for (int32_t time : trackTimes(rng, o, sequences)) ga.alphaKeys.push_back(ScalarKey{time, randomAlpha(rng, o)});
    }

    // Nodes: hierarchy, ids, tracks.
    const bool chains = o.chains;
    const int32_t n = std::clamp(o.nodeCount, 0, kMaxNodes);
    const std::vector<int32_t> parent = makeHierarchy(rng, o, n, chains);
    std::vector<int32_t> ids(n);
    for (int32_t i = 0; i < n; ++i) ids[i] = i;
    // Fisher-Yates shuffle: object ids stop matching node indices. Parent links, matrix groups and
    // skin bones below must therefore go through ids[].
    for (int32_t i = n - 1; i > 0; --i) std::swap(ids[i], ids[rng.range(0, i)]);
    // Makes duplicates or ids from n to n + 50. It runs before the ids are used, so parent links
    // carry the altered ids as well.
    if (o.malformed)
        for (int32_t i = 0; i < n; ++i)
            if (rng.chance(0.05)) ids[i] = rng.chance(0.5) ? ids[rng.range(0, n - 1)] : n + rng.range(0, 50);

    m.nodes.assign(static_cast<size_t>(n), ModelNode{});
    // Bones come first in the node list: 10 nodes give 8 bones, then 2 helpers.
    const int32_t boneCount = n - n / 4;  // the rest are helpers
    m.boneCount = static_cast<size_t>(boneCount);
    for (int32_t i = 0; i < n; ++i) {
        ModelNode& node = m.nodes[i];
        node.objectId = ids[i];
        node.parentId = parent[i] < 0 ? -1 : ids[parent[i]];
        if (o.malformed && rng.chance(0.06)) {
            switch (rng.range(0, 2)) {
                case 0: node.parentId = n + 100 + rng.range(0, 10); break;  // unknown: resolves to node 0
                case 1: node.parentId = node.objectId; break;                // its own parent
                default: node.parentId = ids[rng.range(0, n - 1)]; break;    // may close a loop
            }
        }
        for (float& p : node.pivot) p = rng.real(-20, 20);

        const float* previous = nullptr;
        for (int32_t time : trackTimes(rng, o, sequences)) {
            QuaternionKey key{time, {}};
            randomQuaternion(rng, o, previous, key.value);
            node.rotationKeys.push_back(key);
            // Points into rotationKeys, which may reallocate when it grows, so it is taken anew
            // after each push and read only before the next.
            previous = node.rotationKeys.back().value;
        }
        for (int32_t time : trackTimes(rng, o, sequences))
            node.translationKeys.push_back(VectorKey{time, {rng.real(-10, 10), rng.real(-10, 10), rng.real(-10, 10)}});
        for (int32_t time : trackTimes(rng, o, sequences)) {
            VectorKey key{time, {rng.real(0.5f, 1.5f), rng.real(0.5f, 1.5f), rng.real(0.5f, 1.5f)}};
            if (o.malformed && rng.chance(0.05)) key.value[rng.range(0, 2)] = rng.chance(0.5) ? 0.0f : -1.0f;
            node.scalingKeys.push_back(key);
        }

        node.geosetAnimationId = -1;
        // Helpers keep -1. The gaCount test matters because range(0, -1) would return 0, an
        // animation that does not exist.
        if (i < boneCount && gaCount > 0 && rng.chance(0.6)) node.geosetAnimationId = rng.range(0, gaCount - 1);
        // Past the last animation: with 2 of them, an index from 2 to 5.
        if (i < boneCount && o.malformed && rng.chance(0.05)) node.geosetAnimationId = gaCount + rng.range(0, 3);
    }

    // Geosets, all drawing on the one skeleton.
    const int32_t depth = std::max(1, o.depth);
    for (int32_t g = 0; g < std::max(0, o.geosetCount); ++g) {
        Geoset geoset;
        int32_t groupCount = std::max(1, o.matrixGroupsPerGeoset);
        // Chained models keep the exact group count, and below the exact vertex count, so their
        // size is what the options say.
        if (!chains) groupCount = rng.range(1, groupCount);
        for (int32_t k = 0; k < groupCount; ++k) {
            MatrixGroup group;
            const int32_t size = chains ? 1 : rng.range(1, 3);
            for (int32_t j = 0; j < size && n > 0; ++j) {
                int32_t node = rng.range(0, n - 1);
                // With depth 4, node 5 becomes 5 / 4 * 4 + 3 = 7. The minimum covers a last chain
                // cut short: with 10 nodes, 9 would give 11 and stays 9.
                if (chains) node = std::min(n - 1, node / depth * depth + depth - 1);  // a chain's last node
                group.objectIds.push_back(ids[node]);
            }
            if (o.malformed && rng.chance(0.05)) group.objectIds.assign(1, n + 500);  // no such node
            if (o.malformed && rng.chance(0.08)) group.objectIds.clear();
            geoset.matrixGroups.push_back(std::move(group));
        }

        int32_t vertexCount = o.verticesPerGeoset;
        if (!chains) vertexCount = std::max(0, static_cast<int32_t>(static_cast<float>(vertexCount) * rng.real(0.5f, 1.5f)));
        const float extent = o.malformed ? 600.0f : 40.0f;  // past +-512 the 16-bit field wraps
        for (int32_t v = 0; v < vertexCount; ++v) {
            GeosetVertex vertex;
            for (float& c : vertex.position) c = rng.real(-extent, extent);
            for (float& c : vertex.normal) c = rng.real(-1, 1);
            for (float& c : vertex.texCoord) c = rng.real(0, 1);
            vertex.vertexGroup = static_cast<uint8_t>(rng.range(0, groupCount - 1));
            // With 5 groups this picks 5 to 255, none of which exists in the geoset.
            if (o.malformed && rng.chance(0.03)) vertex.vertexGroup = static_cast<uint8_t>(rng.range(groupCount, 255));
            geoset.bindVertices.push_back(vertex);
        }

        int32_t indexCount = 3 * std::max(0, o.trianglesPerGeoset);
        // One or two extra indices leave an incomplete triangle at the end.
        if (o.malformed && rng.chance(0.2)) indexCount += rng.range(1, 2);
        for (int32_t k = 0; k < indexCount; ++k)
            geoset.indices.push_back(static_cast<uint16_t>(rng.range(0, std::max(0, vertexCount - 1))));
        geoset.name = m.modelName + std::to_string(g);
        m.geosets.push_back(std::move(geoset));
    }
    m.hasGeosetChunk = true;

    // Skin weights, drawn after everything else so that a model without them is the one it was.
    if (o.skinChance > 0) {
        for (Geoset& geoset : m.geosets) {
            if (!rng.chance(o.skinChance)) continue;
            for (size_t v = 0; v < geoset.bindVertices.size(); ++v) {
                // One entry per vertex, in the order of bindVertices; a geoset passed over above
                // keeps an empty skin list.
                SkinWeights& w = geoset.skin.emplace_back();
                int32_t left = 255;
                for (size_t k = 0; k < 4 && left > 0; ++k) {
                    // Each slot takes part or all of what is left, and the fourth takes the rest,
                    // so the weights always sum to 255. Drawing 100, 55 and 100 ends the loop with
                    // the fourth slot untouched.
                    const int32_t weight = k == 3 || rng.chance(0.4) ? left : rng.range(0, left);
                    w.weights[k] = static_cast<uint8_t>(weight);
                    w.bones[k] = static_cast<uint8_t>(n > 0 ? ids[static_cast<size_t>(rng.range(0, n - 1))] & 0xFF : 0);
                    if (o.malformed && rng.chance(0.05)) w.bones[k] = static_cast<uint8_t>(rng.range(0, 255));
                    left -= weight;
                }
            }
        }
    }
    return model;
}

RandomModelOptions randomOptions(uint64_t seed) {
    // The xor gives the options their own random sequence; otherwise a document made from the same
    // seed would start with the same draws.
    Rng rng(seed ^ 0xA5A5F00Dull);
    RandomModelOptions o;
    o.geosetCount = rng.range(0, 4);
    o.verticesPerGeoset = rng.range(1, 60);
    o.trianglesPerGeoset = rng.range(0, 12);
    o.matrixGroupsPerGeoset = rng.range(1, 8);
    o.nodeCount = rng.chance(0.05) ? 0 : rng.range(1, 24);
    o.depth = rng.range(1, 9);
    o.sequenceCount = rng.chance(0.03) ? 0 : rng.range(1, 4);
    o.sequenceLength = rng.range(40, 1500);
    // Half the models get dense tracks and half sparse ones, where a single step can jump over a
    // whole short sequence.
    o.keyStep = rng.chance(0.5) ? rng.range(1, 30) : rng.range(30, 400);
    o.geosetAnimationCount = rng.range(0, 3);
    o.trackChance = rng.real(0.2f, 0.95f);
    o.malformed = rng.chance(0.35);
    return o;
}

RandomModelOptions largeModelOptions(int32_t geosetCount, int32_t totalVertices, int32_t depth,
                                     int32_t sequenceLength, int32_t keyStep) {
    RandomModelOptions o;
    o.geosetCount = geosetCount;
    // Integer division drops the remainder: 1000 vertices over 3 geosets gives 333 each.
    o.verticesPerGeoset = geosetCount > 0 ? totalVertices / geosetCount : 0;
    o.trianglesPerGeoset = o.verticesPerGeoset;
    o.matrixGroupsPerGeoset = 16;
    o.depth = depth;
    // When the cap applies there are fewer chains, and the last may be shorter than depth.
    o.nodeCount = std::min(kMaxNodes, 8 * depth);  // eight chains
    o.sequenceCount = 1;
    o.sequenceLength = sequenceLength;
    o.keyStep = keyStep;
    o.geosetAnimationCount = 4;
    // Each track that is generated then has a key exactly at the sequence's start.
    o.trackChance = 1.0;
    o.chains = true;
    o.malformed = false;
    return o;
}

}  // namespace tess::test
