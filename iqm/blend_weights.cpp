/*
 * Reduces the nodes that move a group of vertices to at most four with byte weights. One function
 * thins a larger group by dropping, one at a time, the node whose absence shifts the vertices
 * least; the other turns nodes and their counts into weights. The thinning never sees the
 * vertices, only their summed products, so VertexMoments::add must have run for each of them
 * first.
 */
#include "iqm/blend_weights.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tess::iqm {
namespace {

// At most this many frames, evenly spaced, decide which nodes a large group keeps.
constexpr size_t kChoiceFrames = 256;

// 3 x 4, column vectors: p' = a p + t.
struct Affine {
    double a[3][3];
    double t[3];
};

// The node's bone matrix as an affine map of bind positions: x -> R (s * (x - pivot)) + origin.
Affine boneAffine(const NodeFrame& f, const std::array<float, 3>& pivot) {
    Affine a;
    for (int i = 0; i < 3; ++i) {
        a.t[i] = f.origin[i];
        for (int j = 0; j < 3; ++j) {
            a.a[i][j] = f.rotation[i][j] * f.scale[j];
            // Folds the pivot into the translation: with no rotation, scale 2, pivot 1 and origin
            // 5, x maps to 2x + 3, which takes the pivot to the origin.
            a.t[i] -= a.a[i][j] * pivot[static_cast<size_t>(j)];
        }
    }
    return a;
}

}  // namespace

// Shares 255 out by largest remainder, heaviest node first. Nodes past the fourth are ignored, and
// counts needs an entry for each node used.
NodeBlend proportionalBlend(std::span<const int32_t> nodes, std::span<const uint32_t> counts) {
    NodeBlend b;
    const size_t n = std::min<size_t>(nodes.size(), 4);
    const uint64_t total = std::accumulate(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(n), uint64_t{0});
    if (n == 0 || total == 0) return b;
    std::array<size_t, 4> order{};
    std::iota(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), size_t{0});
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), [&](size_t x, size_t y) { return counts[x] > counts[y]; });
    std::array<uint32_t, 4> share{};
    std::array<uint64_t, 4> remainder{};
    uint32_t given = 0;
    for (size_t k = 0; k < n; ++k) {
        share[k] = static_cast<uint32_t>(counts[order[k]] * 255 / total);
        remainder[k] = counts[order[k]] * 255 % total;
        given += share[k];
    }
    // Holds positions in share, not in nodes. Counts 3, 3, 1 give 109, 109, 36 with remainders 2,
    // 2, 3, so the one unit missing goes to the last: 109, 109, 37.
    std::array<size_t, 4> byRemainder = order;
    std::iota(byRemainder.begin(), byRemainder.begin() + static_cast<std::ptrdiff_t>(n), size_t{0});
    std::stable_sort(byRemainder.begin(), byRemainder.begin() + static_cast<std::ptrdiff_t>(n),
                     [&](size_t x, size_t y) { return remainder[x] > remainder[y]; });
    // Rounding down loses less than one unit per node, so one pass brings the sum to exactly 255.
    for (size_t k = 0; given < 255 && k < n; ++k, ++given) ++share[byRemainder[k]];
    for (size_t k = 0; k < n; ++k) b.nodes[k] = nodes[order[k]], b.weights[k] = static_cast<uint8_t>(share[k]);
    return b;
}

void VertexMoments::add(const float p[3]) {
    // The trailing 1 lets the translation take part: for a row e of an affine map, the sum of (e .
    // v) squared over all vertices is e M e, whatever their number.
    const double v[4] = {p[0], p[1], p[2], 1};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] += v[i] * v[j];
}

std::vector<int32_t> mostInfluential(std::span<const int32_t> nodes, const VertexMoments& moments,
                                     std::span<const NodeFrame> frames, size_t nodeCount, std::span<const std::array<float, 3>> pivots) {
    std::vector<int32_t> distinct;
    std::vector<double> count;
    for (const int32_t node : nodes) {
        const auto at = std::find(distinct.begin(), distinct.end(), node);
        if (at == distinct.end()) distinct.push_back(node), count.push_back(1);
        else count[static_cast<size_t>(at - distinct.begin())] += 1;
    }
    // A nodeCount of 0 also leaves here, ahead of the division by it, with the distinct nodes
    // uncut.
    if (distinct.size() <= 4 || nodeCount == 0) return distinct;
    const size_t frameCount = frames.size() / nodeCount;
    // Rounded up to stay within the limit: 600 frames give a step of 3 and 200 frames looked at.
    const size_t step = std::max<size_t>(1, (frameCount + kChoiceFrames - 1) / kChoiceFrames);
    // Each distinct node's bone matrix in each frame the choice looks at.
    std::vector<std::vector<Affine>> bone;
    // Frames lie one after another, nodeCount entries each, so every node must be a valid index
    // below nodeCount and into pivots.
    for (size_t f = 0; f < frameCount; f += step) {
        std::vector<Affine>& row = bone.emplace_back();
        for (const int32_t node : distinct)
            row.push_back(boneAffine(frames[f * nodeCount + static_cast<size_t>(node)], pivots[static_cast<size_t>(node)]));
    }
    // How far the average of the kept nodes moves the vertices from the whole group's, over the frames.
    const auto cost = [&](const std::vector<uint8_t>& kept) {
        double total = 0, keptTotal = 0;
        for (size_t k = 0; k < distinct.size(); ++k) total += count[k], keptTotal += kept[k] ? count[k] : 0;
        double sum = 0;
        for (const std::vector<Affine>& row : bone) {
            for (int i = 0; i < 3; ++i) {
                double e[4] = {};
                for (size_t k = 0; k < distinct.size(); ++k) {
                    // Weight among the kept nodes less weight in the whole group. With counts 3,
                    // 1, 1, 1, 2 and the last dropped, the first gets 3/6 - 3/8 = 0.125 and the
                    // last -0.25; the differences sum to zero, so motion shared by all nodes costs
                    // nothing.
                    const double w = (kept[k] ? count[k] / keptTotal : 0) - count[k] / total;
                    for (int j = 0; j < 3; ++j) e[j] += w * row[k].a[i][j];
                    e[3] += w * row[k].t[i];
                }
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b) sum += e[a] * moments.m[a][b] * e[b];
            }
        }
        return sum;
    };
    std::vector<uint8_t> kept(distinct.size(), 1);
    // Greedy: each round tries every node still kept and measures against the full group, not the
    // previous round's.
    for (size_t left = distinct.size(); left > 4; --left) {
        size_t drop = 0;
        double best = INFINITY;
        for (size_t k = 0; k < distinct.size(); ++k) {
            if (!kept[k]) continue;
            kept[k] = 0;
            const double c = cost(kept);
            kept[k] = 1;
            if (c < best) best = c, drop = k;  // ties leave out the first listed
        }
        kept[drop] = 0;
    }
    std::vector<int32_t> out;
    for (size_t k = 0; k < distinct.size(); ++k)
        if (kept[k]) out.push_back(distinct[k]);
    return out;
}

}  // namespace tess::iqm
