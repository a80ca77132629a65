#pragma once
// A vertex's blend weights from what moves it in the game: a vertex group's nodes, whose bone
// matrices the game averages (a node listed twice counts twice), or the skin weights of a newer
// model. IQM blends at most four joints, so a larger group keeps the four nodes whose average
// stays closest to the whole group's over the exported frames.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "iqm/joint_poses.h"

namespace tess::iqm {

// Up to four nodes with weights out of 255 that add up to 255, the largest first; unused places
// have node -1 and weight 0.
struct NodeBlend {
    std::array<int32_t, 4> nodes = {-1, -1, -1, -1};
    std::array<uint8_t, 4> weights = {};
};

// Shares in proportion to each node's count (ties in the order first listed), rounded so that they
// add up to 255, the remainders going to the largest fractions first. At most four distinct nodes.
NodeBlend proportionalBlend(std::span<const int32_t> nodes, std::span<const uint32_t> counts);

// Where the vertices of a group lie in the bind pose, as the sums the choice below needs: of
// (x, y, z, 1)(x, y, z, 1)^T over them.
struct VertexMoments {
    double m[4][4] = {};
    void add(const float position[3]);
};

// The four distinct nodes of `nodes` (with repeats) to keep: one after another, the node whose
// absence moves the vertices least from where the whole group's average puts them (summed over the
// frames, each frame's node places in `frames`, frame after frame, one per node of the model) is
// left out, until four remain. Returns them in the order first listed.
std::vector<int32_t> mostInfluential(std::span<const int32_t> nodes, const VertexMoments& moments,
                                     std::span<const NodeFrame> frames, size_t nodeCount, std::span<const std::array<float, 3>> pivots);

}  // namespace tess::iqm
