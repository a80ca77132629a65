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

// A cursor that placement could have produced: 0 <= current <= next < number of keys.
template <class Key>
bool cursorUsable(std::span<const Key> keys, int32_t current, int32_t next) {
    return current >= 0 && current <= next && static_cast<size_t>(next) < keys.size();
}

void interpolate(const float (&a)[3], const float (&b)[3], float f, float (&out)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

}  // namespace

void ownRotation(const ModelNode& node, D3DXMATRIX* out) {
    const auto keys = usableKeys(node.rotationKeyCount, node.rotationKeys);
    if (!node.rotationActive || !cursorUsable(keys, node.rotationKey, node.rotationNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    const float* a = keys[static_cast<size_t>(node.rotationKey)].value;
    const float* b = keys[static_cast<size_t>(node.rotationNextKey)].value;
    const D3DXQUATERNION qa{a[0], a[1], a[2], a[3]}, qb{b[0], b[1], b[2], b[3]};
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &qa, &qb, node.rotationFactor);
    // About the pivot: (Pv' x Rot) x Pv.
    D3DXMATRIX toPivot, rotation, back;
    D3DXMatrixTranslation(&toPivot, -node.pivot[0], -node.pivot[1], -node.pivot[2]);
    D3DXMatrixRotationQuaternion(&rotation, &q);
    D3DXMatrixTranslation(&back, node.pivot[0], node.pivot[1], node.pivot[2]);
    D3DXMatrixMultiply(out, &toPivot, &rotation);
    D3DXMatrixMultiply(out, out, &back);
}

void ownTranslation(const ModelNode& node, D3DXMATRIX* out) {
    const auto keys = usableKeys(node.translationKeyCount, node.translationKeys);
    if (!node.translationActive || !cursorUsable(keys, node.translationKey, node.translationNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    float v[3];
    interpolate(keys[static_cast<size_t>(node.translationKey)].value,
                keys[static_cast<size_t>(node.translationNextKey)].value, node.translationFactor, v);
    D3DXMatrixTranslation(out, v[0], v[1], v[2]);
}

void ownScaling(const ModelNode& node, D3DXMATRIX* out) {
    const auto keys = usableKeys(node.scalingKeyCount, node.scalingKeys);
    if (!node.scalingActive || !cursorUsable(keys, node.scalingKey, node.scalingNextKey)) {
        D3DXMatrixIdentity(out);
        return;
    }
    float v[3];
    interpolate(keys[static_cast<size_t>(node.scalingKey)].value, keys[static_cast<size_t>(node.scalingNextKey)].value,
                node.scalingFactor, v);
    D3DXMatrixScaling(out, v[0], v[1], v[2]);
}

namespace {

// One chain evaluation. The cursor steps run from the node towards the root; the product is the
// right-nested own(n) x (own(parent) x (... x own(root))), the order a recursive evaluation
// multiplies in, so it is formed from the root end.
template <class Key>
void evaluateChain(MdxModel& model, int32_t nodeIndex, D3DXMATRIX* result, int32_t ModelNode::*active,
                   int32_t ModelNode::*keyCount, std::vector<Key> ModelNode::*keys, int32_t ModelNode::*current,
                   int32_t ModelNode::*next, float ModelNode::*factor, void (*own)(const ModelNode&, D3DXMATRIX*)) {
    const NodeChain chain(model, nodeIndex);
    const int32_t t = wrapAdd(model.sequenceStart, model.animationTime);
    for (int32_t n : chain.nodes()) {
        ModelNode& node = model.nodes[static_cast<size_t>(n)];
        const auto track = usableKeys(node.*keyCount, node.*keys);
        if (!(node.*active) || !cursorUsable(track, node.*current, node.*next)) continue;
        node.*factor = stepAndFraction(track, model.sequenceEnd, t, node.*current, node.*next);
    }
    const auto nodes = chain.nodes();
    if (nodes.empty()) {
        D3DXMatrixIdentity(result);
        return;
    }
    own(model.nodes[static_cast<size_t>(nodes.back())], result);
    for (size_t i = nodes.size() - 1; i-- > 0;) {
        D3DXMATRIX m;
        own(model.nodes[static_cast<size_t>(nodes[i])], &m);
        D3DXMatrixMultiply(result, &m, result);
    }
}

}  // namespace

void boneMatrix(MdxModel& model, int32_t nodeIndex, D3DXMATRIX* out) {
    D3DXMATRIX r, t, s;
    D3DXMatrixIdentity(&r);
    D3DXMatrixIdentity(&t);
    D3DXMatrixIdentity(&s);
    if (nodeIndex >= 0 && static_cast<size_t>(nodeIndex) < model.nodes.size()) {
        const ModelNode& node = model.nodes[static_cast<size_t>(nodeIndex)];
        if (node.rotationActive || node.rotationFromAncestor) model.evaluateRotation(nodeIndex, &r);
        if (node.translationActive || node.translationFromAncestor) model.evaluateTranslation(nodeIndex, &t);
        if (node.scalingActive || node.scalingFromAncestor) model.evaluateScaling(nodeIndex, &s);
    }
    D3DXMATRIX rt;
    D3DXMatrixMultiply(&rt, &r, &t);
    D3DXMatrixMultiply(out, &s, &rt);
}

}  // namespace anim

void MdxModel::evaluateRotation(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, &ModelNode::rotationActive, &ModelNode::rotationKeyCount,
                        &ModelNode::rotationKeys, &ModelNode::rotationKey, &ModelNode::rotationNextKey,
                        &ModelNode::rotationFactor, anim::ownRotation);
}

void MdxModel::evaluateTranslation(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, &ModelNode::translationActive, &ModelNode::translationKeyCount,
                        &ModelNode::translationKeys, &ModelNode::translationKey, &ModelNode::translationNextKey,
                        &ModelNode::translationFactor, anim::ownTranslation);
}

void MdxModel::evaluateScaling(int32_t nodeIndex, D3DXMATRIX* result) {
    anim::evaluateChain(*this, nodeIndex, result, &ModelNode::scalingActive, &ModelNode::scalingKeyCount,
                        &ModelNode::scalingKeys, &ModelNode::scalingKey, &ModelNode::scalingNextKey,
                        &ModelNode::scalingFactor, anim::ownScaling);
}

}  // namespace tess
