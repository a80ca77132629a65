#pragma once
// The bone matrix of a node, shared by the literal posing and any faster path.
#include <cstdint>

#include "math/d3dx_types.h"
#include "model/mdx_model.h"

namespace tess::anim {

// S x R x T (formed as R x T, then S x that) from the node's three chains; a chain whose flags say
// it takes no part is the identity and is not walked (so its cursors do not step). Steps the cursors
// of every active track the chains read, exactly as one evaluation of each chain does.
void boneMatrix(MdxModel& model, int32_t nodeIndex, D3DXMATRIX* out);

// The node's own contribution to each chain from its cursor state as it stands (no step): the
// rotation about its pivot, the interpolated translation, the interpolated scaling about the
// origin; the identity when that track does not take part.
void ownRotation(const ModelNode& node, D3DXMATRIX* out);
void ownTranslation(const ModelNode& node, D3DXMATRIX* out);
void ownScaling(const ModelNode& node, D3DXMATRIX* out);

}  // namespace tess::anim
