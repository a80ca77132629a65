/*
 * Forms an attachment point's matrix and visibility from an animation state that is only read. For
 * the matrix, a walk is gathered from the attachment up through its parent's chain, each link
 * paired with cursors settled for the current time. The walk is multiplied out once each for
 * rotation, translation and scaling, and the three products are combined. Visibility is a separate
 * scan over the attachment's own keys.
 */
#include "anim/attachment_pose.h"

#include <span>
#include <utility>
#include <vector>

#include "anim/key_cursor.h"
#include "anim/node_chain.h"
#include "anim/node_transform.h"
#include "math/d3dx_math.h"

namespace tess::anim {
namespace {

// The attachment's own cursors, placed as selecting the sequence places a node's.
NodeCursors placed(const ModelNode& node, int32_t start, int32_t end) {
    NodeCursors c;
    // The FromAncestor flags stay 0 here, since attachmentMatrix multiplies every link of the walk
    // without consulting them.
    c.rotationActive = placeCursor(std::span<const QuaternionKey>(node.rotationKeys), start, end, c.rotationKey,
                                   c.rotationNextKey);
    c.translationActive = placeCursor(std::span<const VectorKey>(node.translationKeys), start, end, c.translationKey,
                                      c.translationNextKey);
    c.scalingActive =
        placeCursor(std::span<const VectorKey>(node.scalingKeys), start, end, c.scalingKey, c.scalingNextKey);
    return c;
}

// One chain of the walk: own(first) x (own(second) x (... x own(last))), nested as evaluateChain
// nests it so that the product is the same to the bit.
void chainProduct(std::span<const std::pair<const ModelNode*, NodeCursors>> walk,
                  void (*own)(const ModelNode&, const NodeCursors&, D3DXMATRIX*), D3DXMATRIX* result) {
    own(*walk.back().first, walk.back().second, result);
    // For a walk a, b, c the result starts as c, becomes b x c, then a x (b x c); rounding depends
    // on this grouping. A walk of one entry skips the loop.
    for (size_t i = walk.size() - 1; i-- > 0;) {
        D3DXMATRIX m;
        own(*walk[i].first, walk[i].second, &m);
        D3DXMatrixMultiply(result, &m, result);
    }
}

}  // namespace

D3DXMATRIX attachmentMatrix(const AnimationState& state, const Attachment& attachment, bool bindPose) {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    if (bindPose || state.cursors.empty()) return out;
    const int32_t t = wrapAdd(state.sequenceStart, state.animationTime);
    const ModelNode& own = attachment.node;
    std::vector<std::pair<const ModelNode*, NodeCursors>> walk;
    walk.emplace_back(&own, settledCursors(own, placed(own, state.sequenceStart, state.sequenceEnd), state.sequenceEnd, t));
    // findNodeIndex answers 0 for an unknown id, so an attachment whose parent is missing follows
    // node 0. In a document without nodes its own tracks stand alone.
    if (own.parentId != -1 && !state.document().nodes.empty()) {
        const NodeChain chain(state, state.findNodeIndex(own.parentId));
        const std::span<const ModelNode> nodes = state.nodes();
        for (const int32_t n : chain.nodes()) {
            const auto i = static_cast<size_t>(n);
            walk.emplace_back(&nodes[i], settledCursors(nodes[i], state.cursors[i], state.sequenceEnd, t));
        }
    }
    // S x R x T, as boneMatrix forms it.
    D3DXMATRIX r, tr, s, rt;
    chainProduct(walk, ownRotation, &r);
    chainProduct(walk, ownTranslation, &tr);
    chainProduct(walk, ownScaling, &s);
    D3DXMatrixMultiply(&rt, &r, &tr);
    D3DXMatrixMultiply(&out, &s, &rt);
    return out;
}

bool attachmentVisible(const AnimationState& state, const Attachment& attachment) {
    const AnimatedTrack<FloatKey>& track = attachment.visibility;
    if (track.globalSequenceId >= 0) return true;
    const int32_t t = wrapAdd(state.sequenceStart, state.animationTime);
    const FloatKey* decisive = nullptr;
    for (const FloatKey& key : track.keys) {
        if (key.time < state.sequenceStart || key.time > state.sequenceEnd) continue;
        // Relies on ascending key times. With keys at 120 and 160 in a sequence 100..200, time 110
        // takes 120 as the first key, and time 150 keeps 120 because 160 ends the scan.
        if (key.time <= t || decisive == nullptr) decisive = &key;
        if (key.time > t) break;
    }
    return decisive == nullptr || decisive->value > 0;
}

}  // namespace tess::anim
