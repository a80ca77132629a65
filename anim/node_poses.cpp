/*
 * Computes one bone matrix per node in a single pass over the hierarchy. The cursors are first
 * settled on copies, then the nodes are taken in the order NodeLinks gives, so outside loops a
 * parent's accumulated chain is ready when its child multiplies onto it. Rotation, translation and
 * scaling accumulate separately and meet only in the final product for each node. The constructor
 * sizes the buffers, so later poses must use the same node count.
 */
#include "anim/node_poses.h"

#include "anim/key_cursor.h"
#include "anim/node_transform.h"
#include "math/d3dx_math.h"

namespace tess::anim {

NodePoses::NodePoses(const AnimationState& state)
    : links_(state.nodes()), settled_(links_.size()), rotation_(links_.size()), translation_(links_.size()),
      scaling_(links_.size()), matrices_(links_.size()) {}

void NodePoses::pose(const AnimationState& state, bool bindPose) {
    const std::span<const ModelNode> nodes = state.nodes();
    if (bindPose || state.cursors.size() != nodes.size()) {
        for (D3DXMATRIX& m : matrices_) D3DXMatrixIdentity(&m);
        return;
    }
    const int32_t t = wrapAdd(state.sequenceStart, state.animationTime);
    for (size_t i = 0; i < nodes.size(); ++i) settled_[i] = settledCursors(nodes[i], state.cursors[i], state.sequenceEnd, t);
    // Each chain is own(node) x chain(parent), nested as evaluateChain nests it, so the products are
    // the same to the bit; a node on a parent loop walks its own chain, which ends before it comes
    // back to the node.
    const auto chain = [&](int32_t n, std::vector<D3DXMATRIX>& out, void (*own)(const ModelNode&, const NodeCursors&, D3DXMATRIX*)) {
        const auto i = static_cast<size_t>(n);
        // Within a loop, order() cannot put every node after its parent, so out[parent] could
        // still hold the previous pose's product.
        if (links_.loop(i) >= 0) {
            const NodeChain walk(state, n);
            const std::span<const int32_t> w = walk.nodes();
            own(nodes[static_cast<size_t>(w.back())], settled_[static_cast<size_t>(w.back())], &out[i]);
            for (size_t k = w.size() - 1; k-- > 0;) {
                D3DXMATRIX m;
                own(nodes[static_cast<size_t>(w[k])], settled_[static_cast<size_t>(w[k])], &m);
                D3DXMatrixMultiply(&out[i], &m, &out[i]);
            }
            return;
        }
        own(nodes[i], settled_[i], &out[i]);
        const int32_t parent = links_.next(i);
        // For a chain 5, 2, 0, out[2] already holds own(2) x own(0), and out[5] becomes own(5)
        // times that.
        if (parent != NodeLinks::kNoParent) D3DXMatrixMultiply(&out[i], &out[i], &out[static_cast<size_t>(parent)]);
    };
    for (const int32_t n : links_.order()) {
        chain(n, rotation_, ownRotation);
        chain(n, translation_, ownTranslation);
        chain(n, scaling_, ownScaling);
        const auto i = static_cast<size_t>(n);
        D3DXMATRIX rt;
        D3DXMatrixMultiply(&rt, &rotation_[i], &translation_[i]);
        D3DXMatrixMultiply(&matrices_[i], &scaling_[i], &rt);
    }
}

}  // namespace tess::anim
