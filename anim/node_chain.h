#pragma once
// The walk from a node up through its parents, shared by everything that follows a hierarchy.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "anim/animation_state.h"

namespace tess::anim {

// The nodes of one chain, in walk order: the node itself, its parent, and so on up to a node whose
// parentId is -1. Parents are found with findNodeIndex, so an id that no node carries continues the
// chain at node 0. A chain that comes back to a node it has already passed (a parent loop, such as
// node 0 naming an unknown parent) ends just before that node: every node counts once and the walk
// always ends. An index outside the node array gives an empty chain.
class NodeChain {
public:
    NodeChain(const AnimationState& state, int32_t nodeIndex);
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

// Where the chains of all nodes go, resolved for one pass over the whole hierarchy: the walks that
// NodeChain makes, at a constant cost per step instead of a search of the node array per step and a
// search of the chain per node, so a pass over a hierarchy costs about the number of nodes whatever
// its shape. It describes the nodes it was made from: make one per pass, keep none.
class NodeLinks {
public:
    static constexpr int32_t kNoParent = -1;

    // Over the nodes posing walks (AnimationState::nodes()).
    explicit NodeLinks(std::span<const ModelNode> nodes);
    NodeLinks(const NodeLinks&) = delete;
    NodeLinks& operator=(const NodeLinks&) = delete;

    size_t size() const { return next_.size(); }
    // AnimationState::findNodeIndex(objectId): the first node carrying the id, else 0.
    int32_t find(int32_t objectId) const;
    // The node after this one on every chain through it, or kNoParent where its parentId is -1.
    int32_t next(size_t index) const { return next_[index]; }
    // For a node whose own chain comes back to it (it lies on a parent loop, a node naming itself
    // included): one node of that loop, the same for all of its nodes. -1 for every other node.
    int32_t loop(size_t index) const { return loop_[index]; }
    // Every node once, each after the node it continues at, except where both lie on one loop.
    std::span<const int32_t> order() const { return order_; }

private:
    std::vector<std::pair<int32_t, int32_t>> byId_;  // (object id, first index in use), sorted by id
    std::vector<int32_t> next_;
    std::vector<int32_t> loop_;
    std::vector<int32_t> order_;
};

}  // namespace tess::anim
