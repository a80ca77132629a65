// Node transforms: three separate chains, rotation, translation and scaling, each from the node up to
// its root, multiplied only at the end. This is not the usual local-times-parent-world composition:
// pivots stay where the bind pose has them, an ancestor's rotation does not turn its descendants'
// translations, and scaling acts first, about the origin. The exported poses depend on exactly this.
#include "anim/node_transform.h"

#include "anim/key_cursor.h"
#include "anim/node_chain.h"
#include "math/d3dx_math.h"

namespace tess {

namespace anim {

namespace {

// The factor is not clamped, so a cursor that still lags behind the time extrapolates: from 2 to 6
// at factor 1.5 gives 8. When both keys are the same one, the difference is zero and the key's
// value comes out unchanged.
void interpolate(const float (&a)[3], const float (&b)[3], float f, float (&out)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

}  // namespace

// Reads the keys and factor that the last step left in the cursors, so stepping has to come first.
// A track that takes no part yields the identity, which lets the callers multiply it in without a
// special case.
void ownRotation(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out) {
    const std::span<const QuaternionKey> keys = node.rotationKeys;
    if (!cursors.rotationActive || !cursorUsable(keys, cursors.rotationKey, cursors.rotationNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    const float* a = keys[static_cast<size_t>(cursors.rotationKey)].value;
    const float* b = keys[static_cast<size_t>(cursors.rotationNextKey)].value;
    const D3DXQUATERNION qa{a[0], a[1], a[2], a[3]}, qb{b[0], b[1], b[2], b[3]};
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &qa, &qb, cursors.rotationFactor);
    // About the pivot: (Pv' x Rot) x Pv.
    D3DXMATRIX toPivot, rotation, back;
    // Points are row vectors, so the leftmost matrix acts first. With the pivot at (10, 0, 0), a
    // point there moves to the origin, is unaffected by the rotation and returns to (10, 0, 0).
    D3DXMatrixTranslation(&toPivot, -node.pivot[0], -node.pivot[1], -node.pivot[2]);
    D3DXMatrixRotationQuaternion(&rotation, &q);
    D3DXMatrixTranslation(&back, node.pivot[0], node.pivot[1], node.pivot[2]);
    D3DXMatrixMultiply(out, &toPivot, &rotation);
    D3DXMatrixMultiply(out, out, &back);
}

void ownTranslation(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out) {
    const std::span<const VectorKey> keys = node.translationKeys;
    if (!cursors.translationActive || !cursorUsable(keys, cursors.translationKey, cursors.translationNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    float v[3];
    interpolate(keys[static_cast<size_t>(cursors.translationKey)].value,
                keys[static_cast<size_t>(cursors.translationNextKey)].value, cursors.translationFactor, v);
    D3DXMatrixTranslation(out, v[0], v[1], v[2]);
}

// The pivot plays no part here: scaling by 2 takes a point at (10, 0, 0) to (20, 0, 0) even if the
// node's pivot lies there.
void ownScaling(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out) {
    const std::span<const VectorKey> keys = node.scalingKeys;
    if (!cursors.scalingActive || !cursorUsable(keys, cursors.scalingKey, cursors.scalingNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    float v[3];
    interpolate(keys[static_cast<size_t>(cursors.scalingKey)].value, keys[static_cast<size_t>(cursors.scalingNextKey)].value,
                cursors.scalingFactor, v);
    D3DXMatrixScaling(out, v[0], v[1], v[2]);
}

namespace {

// Repeats single steps until the current key stays put; that last pass still refreshes the factor.
// With keys at 0, 10 and 20, all within the sequence, and t = 25, the pair goes from (0, 1) to (1,
// 2) with factor 1.5, then to (2, 2) with factor 1, and the third pass ends it.
template <class Key>
void settle(std::span<const Key> keys, int32_t sequenceEnd, int32_t t, int32_t& current, int32_t& next, float& factor) {
    for (size_t i = 0; i <= keys.size(); ++i) {
        const int32_t before = current;
        factor = stepAndFraction(keys, sequenceEnd, t, current, next);
        if (current == before) return;
    }
}

template <class Key>
void settleTrack(const TrackFields<Key>& f, const ModelNode& node, NodeCursors& c, int32_t sequenceEnd, int32_t t) {
    const std::span<const Key> keys = node.*f.keys;
    // The range check must precede the stepping, which indexes the keys unchecked. It also turns
    // away an empty track, since no next index is below zero keys.
    if (c.*f.active && cursorUsable(keys, c.*f.current, c.*f.next)) settle(keys, sequenceEnd, t, c.*f.current, c.*f.next, c.*f.factor);
}

}  // namespace

// The cursors arrive by value, so the caller's own stay as they were. The three tracks use
// separate fields and can settle in any order.
NodeCursors settledCursors(const ModelNode& node, NodeCursors cursors, int32_t sequenceEnd, int32_t t) {
    settleTrack(kRotationTrack, node, cursors, sequenceEnd, t);
    settleTrack(kTranslationTrack, node, cursors, sequenceEnd, t);
    settleTrack(kScalingTrack, node, cursors, sequenceEnd, t);
    return cursors;
}

namespace {

// One chain evaluation. The cursor steps run from the node towards the root; the product is the
// right-nested own(n) x (own(parent) x (... x own(root))), the order a recursive evaluation
// multiplies in, so it is formed from the root end.
template <class Key>
void evaluateChain(AnimationState& state, int32_t nodeIndex, D3DXMATRIX* result, const TrackFields<Key>& f) {
    const NodeChain chain(state, nodeIndex);
    const std::span<const ModelNode> nodes = state.nodes();
    const int32_t t = wrapAdd(state.sequenceStart, state.animationTime);
    // One evaluation moves each active cursor by at most one key, so a node shared by several
    // chains advances again with each of them. A jump over two keys therefore takes two
    // evaluations to catch up, and the first sees an extrapolated value. All steps finish before
    // any matrix is formed.
    for (int32_t n : chain.nodes()) {
        const ModelNode& node = nodes[static_cast<size_t>(n)];
        NodeCursors& cursors = state.cursors[static_cast<size_t>(n)];
        const std::span<const Key> track = node.*f.keys;
        // Skipping a node here does not end the chain: its own matrix is the identity and its
        // ancestors still count.
        if (!(cursors.*f.active) || !cursorUsable(track, cursors.*f.current, cursors.*f.next)) continue;
        cursors.*f.factor = stepAndFraction(track, state.sequenceEnd, t, cursors.*f.current, cursors.*f.next);
    }
    const auto walked = chain.nodes();
    // A node index outside the array gives an empty chain, on which back() below would be
    // undefined.
    if (walked.empty()) {
        D3DXMatrixIdentity(result);
        return;
    }
    const auto own = [&](int32_t n, D3DXMATRIX* out) {
        f.own(nodes[static_cast<size_t>(n)], state.cursors[static_cast<size_t>(n)], out);
    };
    own(walked.back(), result);
    // Starts at the node below the root end; a chain of one node skips the loop. Regrouping the
    // products could change the rounding, and NodePoses::pose relies on the same nesting.
    for (size_t i = walked.size() - 1; i-- > 0;) {
        D3DXMATRIX m;
        own(walked[i], &m);
        D3DXMatrixMultiply(result, &m, result);
    }
}

}  // namespace

// Not a pure query: the evaluations step the state's cursors, so a second call at the same time
// can return a different matrix until the tracks have settled.
void boneMatrix(AnimationState& state, int32_t nodeIndex, D3DXMATRIX* out) {
    D3DXMATRIX r, t, s;
    D3DXMatrixIdentity(&r);
    D3DXMatrixIdentity(&t);
    D3DXMatrixIdentity(&s);
    if (nodeIndex >= 0 && static_cast<size_t>(nodeIndex) < state.cursors.size()) {
        const NodeCursors& node = state.cursors[static_cast<size_t>(nodeIndex)];
        // An inactive node still needs the walk when an ancestor's track is active. The
        // evaluations write keys and factors but not these flags, so the live reference stays
        // valid for the later tests.
        if (node.rotationActive || node.rotationFromAncestor) state.evaluateRotation(nodeIndex, &r);
        if (node.translationActive || node.translationFromAncestor) state.evaluateTranslation(nodeIndex, &t);
        if (node.scalingActive || node.scalingFromAncestor) state.evaluateScaling(nodeIndex, &s);
    }
    D3DXMATRIX rt;
    D3DXMatrixMultiply(&rt, &r, &t);
    // Scaling acts before translation, so the offset is not scaled: with scale 2, no rotation and
    // translation (0, 0, 5), the point (1, 0, 0) lands at (2, 0, 5).
    D3DXMatrixMultiply(out, &s, &rt);
}

}  // namespace anim

// The track descriptor is all that differs between the three evaluations, so each one steps only
// the cursors of its own kind.
void AnimationState::evaluateRotation(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, anim::kRotationTrack);
}

void AnimationState::evaluateTranslation(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, anim::kTranslationTrack);
}

void AnimationState::evaluateScaling(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, anim::kScalingTrack);
}

}  // namespace tess
