#include "anim/node_chain.h"

#include <algorithm>

namespace tess::anim {

NodeChain::NodeChain(const MdxModel& model, int32_t nodeIndex) {
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model.nodes.size()) return;
    int32_t index = nodeIndex;
    for (;;) {
        push(index);
        const int32_t parentId = model.nodes[static_cast<size_t>(index)].parentId;
        if (parentId == -1) return;
        index = model.findNodeIndex(parentId);
        // findNodeIndex only returns nodes in use, or 0; both lie in the array, except 0 of an empty one.
        if (static_cast<size_t>(index) >= model.nodes.size() || contains(index)) return;
    }
}

void NodeChain::push(int32_t index) {
    if (spill_.empty() && size_ < local_.size()) {
        local_[size_++] = index;
        return;
    }
    if (spill_.empty()) spill_.assign(local_.begin(), local_.end());
    spill_.push_back(index);
    data_ = spill_.data();
    size_ = spill_.size();
}

bool NodeChain::contains(int32_t index) const {
    return std::find(data_, data_ + size_, index) != data_ + size_;
}

}  // namespace tess::anim
