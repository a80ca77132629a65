// Posing: every vertex of every geoset moved rigidly from the bind pose by the bone matrix of the
// first node of its matrix group, computed afresh for each vertex (each computation steps the key
// cursors, and the exported poses depend on that), and its alpha stepped from that node's geoset
// animation.
#include "anim/pose.h"

#include <algorithm>

#include "anim/key_cursor.h"
#include "anim/node_transform.h"
#include "math/d3dx_math.h"
#include "model/mdx_model.h"

namespace tess {

void MdxModel::poseAtTime(int32_t timeMs) {
    // Compared in 64 bits: an interval near the ends of the int32 range must not wrap.
    const int64_t relative = static_cast<int64_t>(timeMs) - sequenceStart;
    animationTime = anim::wrapSub(timeMs, sequenceStart);
    if (relative < 0 || relative > static_cast<int64_t>(sequenceEnd) - sequenceStart) return;
    poseVertices();
}

void MdxModel::poseVertices() {
    const int32_t t = anim::wrapAdd(sequenceStart, animationTime);
    const size_t geosetsInUse = geosetCount <= 0 ? 0 : std::min(static_cast<size_t>(geosetCount), geosets.size());
    for (size_t g = 0; g < geosetsInUse; ++g) {
        Geoset& geoset = geosets[g];
        const size_t vertexTotal =
            geoset.vertexCount <= 0
                ? 0
                : std::min({static_cast<size_t>(geoset.vertexCount), geoset.vertices.size(), geoset.bindVertices.size()});
        const size_t groupTotal = geoset.matrixGroupCount <= 0
                                      ? 0
                                      : std::min(static_cast<size_t>(geoset.matrixGroupCount), geoset.matrixGroups.size());
        for (size_t v = 0; v < vertexTotal; ++v) {
            const GeosetVertex& bind = geoset.bindVertices[v];
            GeosetVertex& out = geoset.vertices[v];

            // A vertex group beyond the groups read, or a group without nodes, binds the vertex to no
            // node: it keeps its bind position and is opaque.
            int32_t node = -1;
            if (bind.vertexGroup < groupTotal) {
                const MatrixGroup& group = geoset.matrixGroups[bind.vertexGroup];
                if (group.nodeCount > 0 && !group.objectIds.empty()) {
                    node = findNodeIndex(group.objectIds[0]);
                    if (static_cast<size_t>(node) >= nodes.size()) node = -1;
                }
            }

            D3DXMATRIX m;
            if (node >= 0)
                anim::boneMatrix(*this, node, &m);
            else
                D3DXMatrixIdentity(&m);
            transformPoint(m, bind.position, out.position);

            out.color = 0xFFFFFFFFu;
            if (node < 0 || !visibilityAnimationEnabled) continue;
            ModelNode& bone = nodes[static_cast<size_t>(node)];
            const int32_t id = bone.geosetAnimationId;
            if (!bone.alphaActive || id < 0 || id >= geosetAnimationCount ||
                static_cast<size_t>(id) >= geosetAnimations.size())
                continue;
            const GeosetAnimation& animation = geosetAnimations[static_cast<size_t>(id)];
            const auto keys = anim::usableKeys(animation.alphaKeyCount, animation.alphaKeys);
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
