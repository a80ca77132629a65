#pragma once
// Where an attachment point stands in a pose. Attachments are nodes of the hierarchy that no vertex
// follows, so posing never steps their cursors: their matrix is formed here from the same three
// chains a vertex bound to them would walk, each cursor moved on a copy as far as the pose's time
// takes it, so that the state (and with it every later pose) is left untouched.
#include "anim/animation_state.h"
#include "math/d3dx_types.h"
#include "model/mdx_types.h"

namespace tess::anim {

// The bone matrix the attachment would give a vertex bound to it at the state's current time
// (sequenceStart + animationTime of the selected sequence): its own tracks, then its parent's chain
// (parentId -1: none). With bindPose, or before any sequence was selected, the identity.
D3DXMATRIX attachmentMatrix(const AnimationState& state, const Attachment& attachment, bool bindPose);

// Whether the attachment's visibility track (KATV) shows it at the state's current time: the last key
// of the selected sequence at or before that time decides (before the first, the first); a track with
// no key within the sequence, or one on a global sequence, leaves it shown. A value above zero shows it.
bool attachmentVisible(const AnimationState& state, const Attachment& attachment);

}  // namespace tess::anim
