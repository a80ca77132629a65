/*
 * Packs joint transforms into an offset, a step and 16-bit counts per channel, and turns a count
 * back into a value. Encoding takes three passes: gather all channels, find each channel's range
 * over the frames, then write the counts, because a step is known only once each frame has been
 * seen. The counts carry no labels, so a reader must walk frames, joints and channels in the same
 * order and skip channels whose mask bit is clear.
 */
#include "iqm/pose_channels.h"

#include <algorithm>
#include <cmath>

namespace tess::iqm {
namespace {

constexpr float kSteps = 65535.0f;

// A value that is no finite number is stored as the identity's: a damaged track must not make a
// channel's range infinite.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void channelsOf(const Transform& t, float out[kChannels]) {
    for (int k = 0; k < 3; ++k) out[k] = finiteOr(t.translate[k], 0), out[7 + k] = finiteOr(t.scale[k], 1);
    for (int k = 0; k < 4; ++k) out[3 + k] = finiteOr(t.rotate[k], k == 3 ? 1.0f : 0.0f);
}

}  // namespace

// Without its mask bit a channel ignores value and yields the offset alone. With offset 10, scale
// 2 and value 3 it yields 16.
float decodedChannel(const Pose& pose, uint32_t channel, uint16_t value) {
    float v = pose.offset[channel];
    if (pose.mask & (1u << channel)) v += static_cast<float>(value) * pose.scale[channel];
    return v;
}

EncodedPoses encodePoses(std::span<const int32_t> parents, std::span<const Transform> poses, uint32_t frameCount) {
    const size_t joints = parents.size();
    EncodedPoses out;
    out.poses.resize(joints);
    if (joints == 0) return out;
    // Channel values, joint by joint and frame by frame, rotations kept in one hemisphere.
    std::vector<float> values(joints * frameCount * kChannels);
    const auto at = [&](size_t j, size_t f) { return values.data() + (j * frameCount + f) * kChannels; };
    for (size_t j = 0; j < joints; ++j)
        for (size_t f = 0; f < frameCount; ++f) {
            float* v = at(j, f);
            channelsOf(poses[f * joints + j], v);
            if (f == 0) continue;
            // The previous frame has already been flipped if it needed it, so one choice of sign
            // carries through the whole track.
            const float* before = at(j, f - 1);
            float dot = 0;
            for (int k = 3; k < 7; ++k) dot += before[k] * v[k];
            if (dot < 0)
                for (int k = 3; k < 7; ++k) v[k] = -v[k];
        }
    std::vector<uint8_t> masked(joints * kChannels, 0);
    for (size_t j = 0; j < joints; ++j) {
        Pose& pose = out.poses[j];
        pose.parent = parents[j];
        for (uint32_t c = 0; c < kChannels; ++c) {
            // With no frames the offsets become the identity: channel 6 is the rotation's w, and 7
            // to 9 are the scale.
            float lo = frameCount ? at(j, 0)[c] : (c >= 6 ? 1.0f : 0.0f), hi = lo;
            for (size_t f = 1; f < frameCount; ++f) lo = std::min(lo, at(j, f)[c]), hi = std::max(hi, at(j, f)[c]);
            pose.offset[c] = lo;
            const float step = (hi - lo) / kSteps;
            // A range that underflows to a zero step or overflows to infinity leaves the channel
            // unmasked at lo, so the division below always has a usable step.
            if (hi > lo && step > 0 && std::isfinite(step)) {
                pose.scale[c] = step;
                pose.mask |= 1u << c;
                masked[j * kChannels + c] = 1;
                ++out.channelCount;
            }
        }
    }
    out.values.reserve(size_t{out.channelCount} * frameCount);
    for (size_t f = 0; f < frameCount; ++f)
        for (size_t j = 0; j < joints; ++j)
            for (uint32_t c = 0; c < kChannels; ++c) {
                if (!masked[j * kChannels + c]) continue;
                const Pose& pose = out.poses[j];
                // Offset 10 and step 2 turn 15 into 2.5, stored as 3. The clamp keeps float error
                // at the top of the range from passing 65535, which the cast could not hold.
                const float steps = std::round((at(j, f)[c] - pose.offset[c]) / pose.scale[c]);
                out.values.push_back(static_cast<uint16_t>(std::clamp(steps, 0.0f, kSteps)));
            }
    return out;
}

}  // namespace tess::iqm
