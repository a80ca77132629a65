#pragma once
// Every frame's joint poses as the file stores them: per joint and channel (translate x, y, z,
// rotate x, y, z, w, scale x, y, z) an offset and a step, and per frame one 16-bit count of steps
// for each channel that changes. A channel that never changes costs nothing per frame and keeps
// its value exactly.
#include <cstdint>
#include <span>
#include <vector>

#include "iqm/iqm_format.h"
#include "iqm/iqm_model.h"

namespace tess::iqm {

struct EncodedPoses {
    std::vector<Pose> poses;        // one per joint
    std::vector<uint16_t> values;   // frame after frame, joint after joint, masked channels in order
    uint32_t channelCount = 0;      // masked channels over all joints: the values of one frame
};

// poses holds frameCount x parents.size() transforms, frame after frame. A rotation is stored as
// the quaternion of its joint's previous frame's hemisphere (q and -q turn alike), so that a
// channel spans as little as it can.
EncodedPoses encodePoses(std::span<const int32_t> parents, std::span<const Transform> poses, uint32_t frameCount);

// A channel's value in frame f as the engine decodes it.
float decodedChannel(const Pose& pose, uint32_t channel, uint16_t value);

}  // namespace tess::iqm
