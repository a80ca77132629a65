#pragma once
// A scalar track's value at a time, evaluated the way the game draws a model (geoset and layer
// alpha). This is not how posing steps its key cursors: posing places a track only when a key lies
// exactly at the sequence start and steps it one key per evaluation; here every time is evaluated
// on its own from the keys that lie within the sequence.
//
//  - A track without keys gives the static value; so does the bind pose (no sequence).
//  - A track on a global sequence of length L runs on its own clock: the time since the sequence
//    started, modulo L, over [0, L] (L = 0: time 0). Its first key lying past L makes that key's
//    value hold throughout. An id naming no global sequence runs on the sequence's clock.
//  - Otherwise only the keys with start <= time <= end count, in file order. None: the track's
//    default (1 for an alpha), not the static value. One, or all of one value: that value.
//  - At or after the last of them, and before the first, the value runs from the last key to the
//    first across the sequence's wrap, as the game computes it: from the last key at or after it,
//    from the first key before it (the fraction is then negative and the line is extended).
//  - Between two keys: the earlier one's value without interpolation (and for an unknown type),
//    else linear, Hermite or Bezier with the earlier key's out-tangent and the later one's in-tangent.
#include <cstdint>
#include <span>

#include "model/mdx_types.h"

namespace tess::anim {

// What a scalar track holds, whatever record it comes from (Key: ScalarKey or FloatKey).
template <class Key>
struct ScalarTrack {
    std::span<const Key> keys;
    std::span<const Key> inTangents, outTangents;  // one per key, or empty
    uint32_t interpolation = 0;
    int32_t globalSequenceId = -1;
};

// A layer's alpha track (KMTA) and a geoset animation's (KGAO).
ScalarTrack<FloatKey> trackOf(const AnimatedTrack<FloatKey>& track);
ScalarTrack<ScalarKey> alphaTrackOf(const GeosetAnimation& animation);

// When a track is evaluated: a time of a sequence on the model's time line, or the bind pose.
struct TrackTime {
    bool bindPose = true;
    int32_t sequenceStart = 0, sequenceEnd = 0;
    int32_t time = 0;
    std::span<const uint32_t> globalSequences;
};

template <class Key>
float trackValue(const ScalarTrack<Key>& track, float staticValue, float defaultValue, const TrackTime& when);

}  // namespace tess::anim
