#pragma once
// The bone matrix of a node, shared by the literal posing and any faster path.
#include <cstdint>
#include <span>
#include <vector>

#include "math/d3dx_types.h"
#include "anim/animation_state.h"

namespace tess::anim {

// S x R x T (formed as R x T, then S x that) from the node's three chains; a chain whose flags say
// it takes no part is the identity and is not walked (so its cursors do not step). Steps the cursors
// of every active track the chains read, exactly as one evaluation of each chain does.
void boneMatrix(AnimationState& state, int32_t nodeIndex, D3DXMATRIX* out);

// The node's own contribution to each chain from its cursor state as it stands (no step): the
// rotation about its pivot, the interpolated translation, the interpolated scaling about the
// origin; the identity when that track does not take part.
void ownRotation(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out);
void ownTranslation(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out);
void ownScaling(const ModelNode& node, const NodeCursors& cursors, D3DXMATRIX* out);

// The node's cursors as they stand, each active track's moved on as far as time t takes it (each
// step moves at most one key, so this ends after at most as many steps as the track has keys).
NodeCursors settledCursors(const ModelNode& node, NodeCursors cursors, int32_t sequenceEnd, int32_t t);

// The fields of one kind of transform track: the keys on the node, the cursor beside it.
template <class Key>
struct TrackFields {
    std::vector<Key> ModelNode::*keys;
    int32_t NodeCursors::*active;
    int32_t NodeCursors::*current;
    int32_t NodeCursors::*next;
    float NodeCursors::*factor;
    void (*own)(const ModelNode&, const NodeCursors&, D3DXMATRIX*);
};

inline constexpr TrackFields<QuaternionKey> kRotationTrack{
    &ModelNode::rotationKeys,       &NodeCursors::rotationActive, &NodeCursors::rotationKey,
    &NodeCursors::rotationNextKey,  &NodeCursors::rotationFactor, ownRotation};
inline constexpr TrackFields<VectorKey> kTranslationTrack{
    &ModelNode::translationKeys,      &NodeCursors::translationActive, &NodeCursors::translationKey,
    &NodeCursors::translationNextKey, &NodeCursors::translationFactor, ownTranslation};
inline constexpr TrackFields<VectorKey> kScalingTrack{
    &ModelNode::scalingKeys,      &NodeCursors::scalingActive, &NodeCursors::scalingKey,
    &NodeCursors::scalingNextKey, &NodeCursors::scalingFactor, ownScaling};

// A cursor that placement could have produced: 0 <= current <= next < number of keys.
template <class Key>
bool cursorUsable(std::span<const Key> keys, int32_t current, int32_t next) {
    return current >= 0 && current <= next && static_cast<size_t>(next) < keys.size();
}

}  // namespace tess::anim
