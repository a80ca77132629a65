#pragma once
// Every node's bone matrix at a pose's time, as a vertex bound to the node gets it once posing has
// settled: each track's cursor moved on, on a copy, as far as the time takes it, so the state (and
// with it every later pose) is left untouched. A skeletal export poses its joints with these; the
// vertices a pose moves before a node settles (the first ones bound to it after a key was passed)
// see the node's earlier keys, which no joint can follow.
#include <cstddef>
#include <span>
#include <vector>

#include "anim/animation_state.h"
#include "anim/node_chain.h"
#include "math/d3dx_types.h"

namespace tess::anim {

class NodePoses {
public:
    // Over the nodes posing walks (state.nodes()), of a state whose document stays the same.
    explicit NodePoses(const AnimationState& state);

    // Each node's matrix at the state's current time (sequenceStart + animationTime); with bindPose,
    // or before a sequence was selected, every node's is the identity.
    void pose(const AnimationState& state, bool bindPose);
    std::span<const D3DXMATRIX> matrices() const { return matrices_; }

private:
    NodeLinks links_;
    std::vector<NodeCursors> settled_;
    std::vector<D3DXMATRIX> rotation_, translation_, scaling_;  // each node's chains
    std::vector<D3DXMATRIX> matrices_;
};

}  // namespace tess::anim
