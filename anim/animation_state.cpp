// The animation state's construction and its view of the document's nodes.
#include "anim/animation_state.h"

namespace tess {

namespace {

// Stands in for node 0 of a model without nodes: vertices whose node id is unknown follow node 0.
const ModelNode kZeroNode = [] {
    ModelNode node;
    node.parentId = 0;
    node.geosetAnimationId = 0;
    return node;
}();

}  // namespace

AnimationState::AnimationState(std::shared_ptr<const MdxDocument> document) : document_(std::move(document)) {
    cursors.resize(nodes().size());
    vertices.reserve(document_->geosets.size());
    for (const Geoset& geoset : document_->geosets) vertices.push_back(geoset.bindVertices);
}

std::span<const ModelNode> AnimationState::nodes() const {
    if (document_->nodes.empty()) return {&kZeroNode, 1};
    return document_->nodes;
}

int32_t AnimationState::findNodeIndex(int32_t objectId) const {
    const std::vector<ModelNode>& all = document_->nodes;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].objectId == objectId) return static_cast<int32_t>(i);
    return 0;
}

}  // namespace tess
