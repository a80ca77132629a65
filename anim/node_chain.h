#pragma once
// The walk from a node up through its parents, shared by everything that follows a hierarchy.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/mdx_model.h"

namespace tess::anim {

// The nodes of one chain, in walk order: the node itself, its parent, and so on up to a node whose
// parentId is -1. Parents are found with findNodeIndex, so an id that no node carries continues the
// chain at node 0. A chain that comes back to a node it has already passed (a parent loop, such as
// node 0 naming an unknown parent) ends just before that node: every node counts once and the walk
// always ends. An index outside the node array gives an empty chain.
class NodeChain {
public:
    NodeChain(const MdxModel& model, int32_t nodeIndex);
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;

    std::span<const int32_t> nodes() const { return {data_, size_}; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void push(int32_t index);
    bool contains(int32_t index) const;

    // Real hierarchies are shallow; only a deeper chain allocates.
    std::array<int32_t, 64> local_{};
    std::vector<int32_t> spill_;
    int32_t* data_ = local_.data();
    size_t size_ = 0;
};

}  // namespace tess::anim
