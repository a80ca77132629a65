#pragma once
// Every joint's place in one frame, from where each node and tag stands in the model: the places the
// joint plan (iqm/joint_plan.h) gives each kind of joint, each made relative to the joint's parent.
// In model units before the export's scale; the scale multiplies every translation.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "iqm/iqm_model.h"
#include "iqm/joint_plan.h"
#include "math/d3dx_types.h"

namespace tess::iqm {

// x -> rotation (scale * x) + origin, with scale along the model's own axes: how the game moves a
// point of a node's frame (its pivot at the origin), the node's bone matrix taken apart.
struct NodeFrame {
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows; p' = rotation p
    double origin[3] = {};
    double scale[3] = {1, 1, 1};
};

// The bone matrix m (row vectors, p' = p m) of a node whose pivot is at `pivot`. The game's bone
// matrices scale first, along the model's axes, then turn and move, so each row of m's 3x3 part is
// a row of a rotation times that axis's scale. A row scaled to nothing takes its direction from the
// others; with more than one, the rotation is `previous` (the node's last frame).
NodeFrame nodeFrame(const D3DXMATRIX& m, const float pivot[3], const NodeFrame* previous);

// Where a tag stands: origin and the images of x, y and z (rows), of unit length at right angles.
struct TagPlace {
    float origin[3] = {};
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct FramePlaces {
    std::span<const NodeFrame> nodes;  // per node
    std::span<const TagPlace> tags;    // per tag
    std::span<const uint8_t> shown;    // per group: drawn in this frame
    const D3DXMATRIX* moved = nullptr;  // every root but the tags moved by it (row vectors), or none
    double scale = 1;
};

// The joints' transforms relative to their parents for the frame.
void poseJoints(const JointPlan& plan, const FramePlaces& frame, std::span<Transform> locals);

// The bind pose: every joint that vertices hang from at its node's pivot, turned and scaled by
// nothing; each tag where the first frame puts it.
std::vector<Transform> bindJoints(const JointPlan& plan, std::span<const std::array<float, 3>> pivots,
                                  std::span<const TagPlace> firstTags, double scale);

}  // namespace tess::iqm
