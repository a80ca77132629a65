#pragma once
// The model's skeleton over the preview: a line from every bone and helper to its parent, and a
// mark at every attachment point, named by its tag, all posed as the model is drawn. It is drawn
// after the model with the depth test off, so that bones inside the mesh still show.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "preview/device.h"

namespace tess {

struct SkeletonPoint {
    std::array<float, 3> position;  // in the frame the device is given the model in (y mirrored)
    std::string name;
};

struct SkeletonPose {
    std::vector<SkeletonPoint> joints;           // bones and helpers, in the document's order
    std::vector<uint16_t> bones;                 // pairs of joint indices: a node and its parent
    std::vector<SkeletonPoint> attachments;      // named by their tags ("Hand Right Ref" ...)
};

// Where the nodes and attachments stand at the state's current time (as its last pose left it);
// the state is not changed. Nodes past the 16-bit index range are left out.
SkeletonPose skeletonPose(const AnimationState& state);

// Draws a pose's bones as lines and its attachments as small crosses, unlit, over what is drawn.
class SkeletonOverlay {
public:
    explicit SkeletonOverlay(IDevice& device) : device_(device) {}
    void draw(const SkeletonPose& pose, bool bones, bool attachments, float crossSize);

private:
    IDevice& device_;
    std::unique_ptr<IVertexBuffer> vertices_;
    std::unique_ptr<IIndexBuffer> indices_;
    uint32_t vertexRoom_ = 0, indexRoom_ = 0;
};

}  // namespace tess
