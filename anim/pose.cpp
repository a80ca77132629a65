// Posing: every vertex of every geoset moved rigidly from the bind pose by the bone matrix of the
// first node of its matrix group (or by the blend of its skin weights' bone matrices), computed afresh for each vertex (each computation steps the key
// cursors, and the exported poses depend on that), and its alpha stepped from that node's geoset
// animation.
#include "anim/pose.h"

#include <algorithm>

#include "anim/key_cursor.h"
#include "anim/node_transform.h"
#include "anim/skin_pose.h"
#include "math/d3dx_math.h"
#include "anim/animation_state.h"

namespace tess {

void AnimationState::poseAtTime(int32_t timeMs) {
    // Compared in 64 bits: an interval near the ends of the int32 range must not wrap.
    const int64_t relative = static_cast<int64_t>(timeMs) - sequenceStart;
    animationTime = anim::wrapSub(timeMs, sequenceStart);
    if (relative < 0 || relative > static_cast<int64_t>(sequenceEnd) - sequenceStart) return;
    poseVertices();
}

void AnimationState::poseVertices() {
    const int32_t t = anim::wrapAdd(sequenceStart, animationTime);
    const std::vector<GeosetAnimation>& geosetAnimations = document_->geosetAnimations;
    const size_t nodeTotal = nodes().size();
    const anim::SkinBoneNodes skinNodes = anim::skinBoneNodes(nodes());
    for (size_t g = 0; g < document_->geosets.size(); ++g) {
        const Geoset& geoset = document_->geosets[g];
        std::vector<GeosetVertex>& posed = vertices[g];
        const bool skinned = geoset.skin.size() == posed.size() && !posed.empty();
        for (size_t v = 0; v < posed.size(); ++v) {
            const GeosetVertex& bind = geoset.bindVertices[v];
            GeosetVertex& out = posed[v];

            D3DXMATRIX m;
            int32_t node = -1;
            if (skinned) {
                // Skin weights replace the vertex group: every weighted bone's matrix is evaluated,
                // in the entry's order, and the vertex takes the first one's colour.
                node = anim::skinMatrix(
                    geoset.skin[v], skinNodes, [&](int32_t n, D3DXMATRIX* b) { anim::boneMatrix(*this, n, b); }, &m);
            } else {
                // A vertex group beyond the groups read, or a group without nodes, binds the vertex to
                // no node: it keeps its bind position and is opaque.
                if (bind.vertexGroup < geoset.matrixGroups.size()) {
                    const MatrixGroup& group = geoset.matrixGroups[bind.vertexGroup];
                    if (!group.objectIds.empty()) {
                        node = findNodeIndex(group.objectIds[0]);
                        if (static_cast<size_t>(node) >= nodeTotal) node = -1;
                    }
                }
                if (node >= 0)
                    anim::boneMatrix(*this, node, &m);
                else
                    D3DXMatrixIdentity(&m);
            }
            transformPoint(m, bind.position, out.position);

            out.color = 0xFFFFFFFFu;
            if (node < 0 || !visibilityAnimationEnabled) continue;
            NodeCursors& bone = cursors[static_cast<size_t>(node)];
            const int32_t id = nodes()[static_cast<size_t>(node)].geosetAnimationId;
            if (!bone.alphaActive || id < 0 || static_cast<size_t>(id) >= geosetAnimations.size()) continue;
            const std::span<const ScalarKey> keys = geosetAnimations[static_cast<size_t>(id)].alphaKeys;
            if (bone.alphaKey < 0 || bone.alphaKey > bone.alphaNextKey ||
                static_cast<size_t>(bone.alphaNextKey) >= keys.size())
                continue;
            // Stepped, not interpolated: the current key's value holds until the next key is reached.
            anim::stepCursor(keys, sequenceEnd, t, bone.alphaKey, bone.alphaNextKey);
            out.color = anim::alphaColor(keys[static_cast<size_t>(bone.alphaKey)].value);
        }
    }
}

}  // namespace tess
