#pragma once
// Key cursors: the per-track (current key, next key) pair that posing moves forward one key at a
// time. Shared by the literal posing and any faster path, so that both step and interpolate alike.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace tess::anim {

// A track takes part in a sequence only when one of its keys lies exactly at the sequence start:
// the first such key becomes current, the one after it next unless it lies after the end.
template <class Key>
bool placeCursor(std::span<const Key> keys, int32_t sequenceStart, int32_t sequenceEnd, int32_t& current,
                 int32_t& next) {
    const size_t n = keys.size();
    for (size_t j = 0; j < n; ++j) {
        if (keys[j].time != sequenceStart) continue;
        current = static_cast<int32_t>(j);
        next = (j + 1 < n && keys[j + 1].time <= sequenceEnd) ? current + 1 : current;
        return true;
    }
    return false;
}

// One step: at most one key forward once t has reached the next key, never back.
template <class Key>
void stepCursor(std::span<const Key> keys, int32_t sequenceEnd, int32_t t, int32_t& current, int32_t& next) {
    const auto n = static_cast<int32_t>(keys.size());
    if (t < keys[static_cast<size_t>(next)].time) return;
    current = next;
    next = next + 1;
    if (next >= n || keys[static_cast<size_t>(next)].time > sequenceEnd) next = next - 1;
}

// Unclamped fraction of t between the current and the next key: below 0 before the current key,
// above 1 past the next. The time differences are taken in 64 bits (no overflow), then divided as
// floats. Two keys at the same time give 1 (the next key's value) rather than a NaN or an infinity.
inline float keyFraction(int32_t t, int32_t currentTime, int32_t nextTime, bool sameKey) {
    if (sameKey || nextTime == currentTime) return 1.0f;
    const auto num = static_cast<float>(static_cast<int64_t>(t) - currentTime);
    const auto den = static_cast<float>(static_cast<int64_t>(nextTime) - currentTime);
    return num / den;
}

// Step, then the fraction after the step.
template <class Key>
float stepAndFraction(std::span<const Key> keys, int32_t sequenceEnd, int32_t t, int32_t& current, int32_t& next) {
    stepCursor(keys, sequenceEnd, t, current, next);
    return keyFraction(t, keys[static_cast<size_t>(current)].time, keys[static_cast<size_t>(next)].time,
                       current == next);
}

// 32-bit two's-complement sum and difference: times are int32 and a hostile file may put them at
// the ends of the range, where plain int arithmetic would overflow.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace tess::anim
