/*
 * Evaluates a scalar track at one time without keeping a cursor, so calls may come in any order.
 * trackOf and alphaTrackOf bring two record types to one view; trackValue settles the clock, scans
 * for keys in range and picks a pair and a fraction, and between blends that pair by the
 * interpolation type. Static, default and constant results return before a pair is chosen.
 */
#include "anim/track_value.h"

#include <cstddef>

namespace tess::anim {
namespace {

// Halfway, the keys weigh 0.5 each and the tangents 0.125 and -0.125.
double hermite(double a, double outTangent, double inTangent, double b, double t) {
    const double t2 = t * t;
    return a * (t2 * (2 * t - 3) + 1) + outTangent * (t2 * (t - 2) + t) + inTangent * (t2 * (t - 1)) +
           b * (t2 * (3 - 2 * t));
}

double bezier(double a, double outTangent, double inTangent, double b, double t) {
    const double u = 1 - t;
    return a * u * u * u + outTangent * 3 * t * u * u + inTangent * 3 * t * t * u + b * t * t * t;
}

template <class Key>
float between(const ScalarTrack<Key>& track, size_t a, size_t b, double t) {
    const double from = track.keys[a].value, to = track.keys[b].value;
    // Tangents are indexed by key number, so lists of another length are ignored and types 2 and 3
    // fall back to linear.
    const bool tangents = track.inTangents.size() == track.keys.size() && track.outTangents.size() == track.keys.size();
    switch (track.interpolation) {
        case 1: return static_cast<float>(from + (to - from) * t);
        case 2:
        case 3:
            if (!tangents) return static_cast<float>(from + (to - from) * t);
            return static_cast<float>((track.interpolation == 2 ? hermite : bezier)(
                from, track.outTangents[a].value, track.inTangents[b].value, to, t));
        default: return track.keys[a].value;
    }
}

}  // namespace

// The result holds spans into the track, which must outlive it.
ScalarTrack<FloatKey> trackOf(const AnimatedTrack<FloatKey>& track) {
    return {track.keys, track.inTangents, track.outTangents, track.interpolation, track.globalSequenceId};
}

ScalarTrack<ScalarKey> alphaTrackOf(const GeosetAnimation& animation) {
    return {animation.alphaKeys, animation.alphaInTangents, animation.alphaOutTangents, animation.alphaInterpolation,
            animation.alphaGlobalSequenceId};
}

template <class Key>
float trackValue(const ScalarTrack<Key>& track, float staticValue, float defaultValue, const TrackTime& when) {
    const std::span<const Key> keys = track.keys;
    if (keys.empty() || when.bindPose) return staticValue;
    int64_t start = when.sequenceStart, end = when.sequenceEnd, t = when.time;
    const auto global = static_cast<size_t>(track.globalSequenceId);
    if (track.globalSequenceId >= 0 && global < when.globalSequences.size()) {
        const int64_t length = when.globalSequences[global];
        const int64_t since = t - start;
        start = 0, end = length;
        // The second modulo lifts a negative remainder: 30 ms before the start with length 100
        // gives 70.
        t = length > 0 ? (since % length + length) % length : 0;
        if (keys.front().time > length) return keys.front().value;
    }
    const auto within = [&](const Key& k) { return k.time >= start && k.time <= end; };

    // The first and last key within the sequence, how many there are, and whether they differ.
    size_t first = keys.size(), last = 0, count = 0;
    bool constant = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!within(keys[i])) continue;
        if (count++ == 0) first = i;
        constant = constant && keys[i].value == keys[first].value;
        last = i;
    }
    if (count == 0) return defaultValue;
    if (constant || t < start) return keys[first].value;

    size_t a = last, b = first;
    // The last key's time lies after t here, so the loop finds a pair at the latest on reaching
    // it.
    if (t >= keys[first].time && t < keys[last].time) {
        // The first key within the sequence after t, and the one within it before that.
        for (size_t i = first, previous = first; i <= last; ++i) {
            if (!within(keys[i])) continue;
            if (i != first && keys[i].time > t) {
                a = previous, b = i;
                break;
            }
            previous = i;
        }
    }
    int64_t from = keys[a].time;
    int64_t span = static_cast<int64_t>(keys[b].time) - from;
    // Negative for the wrapping pair. With a sequence of 0 to 1000 and keys at 200 and 800, the
    // span becomes -600 + 1000 = 400; time 900 gives 100 / 400 = 0.25, and time 100, measured from
    // 200, gives -0.25.
    if (span < 0) {
        span += end - start;
        if (t < from) from = keys[b].time;
    }
    // Keys on both the start and the end make the wrapped span 0; the last key's value then holds.
    const double fraction = span == 0 ? 0.0 : static_cast<double>(t - from) / static_cast<double>(span);
    return between(track, a, b, fraction);
}

// The template's body is visible only here, so another key type needs its own instantiation to
// link.
template float trackValue(const ScalarTrack<FloatKey>&, float, float, const TrackTime&);
template float trackValue(const ScalarTrack<ScalarKey>&, float, float, const TrackTime&);

}  // namespace tess::anim
