#include "anim/node_chain.h"

#include <algorithm>

namespace tess::anim {

NodeChain::NodeChain(const AnimationState& state, int32_t nodeIndex) {
    const std::span<const ModelNode> nodes = state.nodes();
    if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= nodes.size()) return;
    int32_t index = nodeIndex;
    for (;;) {
        push(index);
        const int32_t parentId = nodes[static_cast<size_t>(index)].parentId;
        if (parentId == -1) return;
        index = state.findNodeIndex(parentId);
        if (static_cast<size_t>(index) >= nodes.size() || contains(index)) return;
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

NodeLinks::NodeLinks(std::span<const ModelNode> nodes) {
    const size_t total = nodes.size();
    byId_.reserve(total);
    for (size_t i = 0; i < total; ++i) byId_.emplace_back(nodes[i].objectId, static_cast<int32_t>(i));
    std::sort(byId_.begin(), byId_.end());  // by id, then index: the first carrier leads its run
    byId_.erase(std::unique(byId_.begin(), byId_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                byId_.end());

    next_.resize(total);
    for (size_t i = 0; i < total; ++i) {
        const int32_t parentId = nodes[i].parentId;
        next_[i] = parentId == -1 ? kNoParent : find(parentId);
    }

    // Each walk starts at a node no earlier walk reached and stops at the end of its chain, at a node
    // an earlier walk reached (already placed), or at a node of its own (a loop, found just now).
    loop_.assign(total, -1);
    order_.reserve(total);
    std::vector<int32_t> walkOf(total, 0);  // 1 + the node that started the walk that reached it
    std::vector<int32_t> path;
    for (size_t start = 0; start < total; ++start) {
        if (walkOf[start] != 0) continue;
        const auto walk = static_cast<int32_t>(start) + 1;
        path.clear();
        int32_t at = static_cast<int32_t>(start);
        while (at != kNoParent && walkOf[static_cast<size_t>(at)] == 0) {
            walkOf[static_cast<size_t>(at)] = walk;
            path.push_back(at);
            at = next_[static_cast<size_t>(at)];
        }
        size_t rest = path.size();  // path[0, rest) leads to an end, to an earlier walk or to the loop
        if (at != kNoParent && walkOf[static_cast<size_t>(at)] == walk) {
            rest = static_cast<size_t>(std::find(path.rbegin(), path.rend(), at).base() - path.begin()) - 1;
            for (size_t k = rest; k < path.size(); ++k) {
                loop_[static_cast<size_t>(path[k])] = at;
                order_.push_back(path[k]);
            }
        }
        for (size_t k = rest; k-- > 0;) order_.push_back(path[k]);
    }
}

int32_t NodeLinks::find(int32_t objectId) const {
    const auto it = std::lower_bound(byId_.begin(), byId_.end(), objectId,
                                     [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    return it != byId_.end() && it->first == objectId ? it->second : 0;
}

}  // namespace tess::anim
