#pragma once
// Posing a vertex by its skin weights: the weighted blend of the bone matrices of up to four nodes,
// shared by the literal posing and its faster path so that both form the same matrix bit for bit.
#include <array>
#include <cstdint>
#include <span>

#include "math/d3dx_types.h"
#include "model/mdx_types.h"

namespace tess::anim {

// For each bone index a skin entry can hold, the first node carrying it as object id; -1 where no
// node does (the reader reports such an index as damage).
using SkinBoneNodes = std::array<int32_t, 256>;
SkinBoneNodes skinBoneNodes(std::span<const ModelNode> nodes);

// The matrix that moves a skinned vertex: each weighted bone's matrix (from matrixOf(node, &m), in
// the order the entry lists them) times its weight over the total weight, summed. A bone that no
// node carries counts as the identity. Returns the node whose geoset animation colours the vertex
// (the first weighted bone with a node), or -1 with the identity when no weight is set.
template <class MatrixOf>
int32_t skinMatrix(const SkinWeights& skin, const SkinBoneNodes& boneNodes, MatrixOf matrixOf, D3DXMATRIX* out) {
    uint32_t total = 0;
    for (uint8_t w : skin.weights) total += w;
    *out = D3DXMATRIX{};
    if (total == 0) {
        out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1;
        return -1;
    }
    int32_t colourNode = -1;
    for (size_t k = 0; k < 4; ++k) {
        if (skin.weights[k] == 0) continue;
        const int32_t node = boneNodes[skin.bones[k]];
        D3DXMATRIX m{};
        if (node >= 0) {
            matrixOf(node, &m);
            if (colourNode < 0) colourNode = node;
        } else {
            m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
        }
        const float w = static_cast<float>(skin.weights[k]) / static_cast<float>(total);
        for (size_t r = 0; r < 4; ++r)
            for (size_t c = 0; c < 4; ++c) out->m[r][c] += w * m.m[r][c];
    }
    return colourNode;
}

}  // namespace tess::anim
