#pragma once
// What moves each exported vertex, as up to four nodes with weights: a vertex group's nodes in equal
// shares (a node listed twice counts twice) or a newer model's skin weights. A group of more than
// four nodes keeps the four whose average moves its vertices most like the whole group's over the
// exported frames; a vertex that no node moves follows the still node (staticNode).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "iqm/blend_weights.h"
#include "model/mdx_document.h"

namespace tess::iqm {

struct VertexBlends {
    std::vector<std::vector<NodeBlend>> geosets;  // per geoset, per bind vertex (empty for those not exported)
    int64_t cutVertices = 0;  // vertices whose group had more than four nodes
    size_t largestGroup = 0;  // the most distinct nodes of such a group
    bool usesStatic = false;  // some vertex follows the still node
};

// used: per geoset, per vertex, whether an exported triangle has it as a corner (only those count
// for the choice of four). frames: the export's node places, frame after frame, nodeCount per frame.
// nodes: those posing walks (AnimationState::nodes()).
VertexBlends vertexBlends(const MdxDocument& model, std::span<const ModelNode> nodes, std::span<const std::vector<uint8_t>> used,
                          std::span<const NodeFrame> frames, std::span<const std::array<float, 3>> pivots, int32_t staticNode);

}  // namespace tess::iqm
