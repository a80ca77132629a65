/*
 * Chooses for each vertex of the exported geosets the nodes that move it and their weights. Each
 * blend starts as the still node at full weight and is replaced where skin weights or a vertex
 * group name something better. Skinned geosets are worked out vertex by vertex, the others once
 * per group and then copied to the group's vertices. Groups with too many nodes are first cut down
 * using the vertices and frames that are exported, and the totals of such cuts are gathered on the
 * way.
 */
#include "iqm/vertex_blends.h"

#include <algorithm>
#include <map>

#include "anim/node_chain.h"
#include "anim/skin_pose.h"

namespace tess::iqm {
namespace {

// The distinct nodes of a list with repeats, in the order first listed, and how often each is listed.
void countNodes(std::span<const int32_t> nodes, std::vector<int32_t>& distinct, std::vector<uint32_t>& counts) {
    // Both outputs are refilled from scratch and stay parallel: counts[i] belongs to distinct[i].
    // The callers reuse the same two vectors, so earlier results are gone after each call.
    distinct.clear(), counts.clear();
    for (const int32_t n : nodes) {
        const auto at = std::find(distinct.begin(), distinct.end(), n);
        if (at == distinct.end()) distinct.push_back(n), counts.push_back(1);
        else ++counts[static_cast<size_t>(at - distinct.begin())];
    }
}

}  // namespace

VertexBlends vertexBlends(const MdxDocument& model, std::span<const ModelNode> nodes, std::span<const std::vector<uint8_t>> used,
                          std::span<const NodeFrame> frames, std::span<const std::array<float, 3>> pivots, int32_t staticNode) {
    VertexBlends out;
    out.geosets.resize(model.geosets.size());
    const size_t nodeCount = pivots.size();
    const anim::NodeLinks links(nodes);
    const anim::SkinBoneNodes skinNodes = anim::skinBoneNodes(nodes);
    NodeBlend still;
    still.nodes[0] = staticNode, still.weights[0] = 255;
    std::vector<int32_t> distinct;
    std::vector<uint32_t> counts;
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        // A geoset without a usage list keeps its empty blend list, which marks it as not
        // exported.
        if (g >= used.size() || used[g].empty()) continue;
        const Geoset& geoset = model.geosets[g];
        std::vector<NodeBlend>& blends = out.geosets[g];
        blends.assign(geoset.bindVertices.size(), still);
        // Skin weights count only when there is one entry per vertex; otherwise the vertex groups
        // decide.
        if (geoset.skin.size() == geoset.bindVertices.size() && !geoset.skin.empty()) {
            for (size_t v = 0; v < blends.size(); ++v) {
                std::vector<int32_t> listed;
                std::vector<uint32_t> weights;
                for (size_t k = 0; k < 4; ++k) {
                    const SkinWeights& s = geoset.skin[v];
                    // Slots without weight are dropped before their bone is looked up. If all four
                    // are zero, nothing is listed and the vertex keeps the still blend.
                    if (s.weights[k] == 0) continue;
                    const int32_t node = skinNodes[s.bones[k]];
                    listed.push_back(node >= 0 ? node : staticNode);
                    weights.push_back(s.weights[k]);
                }
                // The same node named twice adds its weights.
                countNodes(listed, distinct, counts);
                // Bones that lead to nodes 5, 7 and 5 with weights 100, 55 and 100 give distinct
                // 5, 7 and summed 200, 55.
                std::vector<uint32_t> summed(distinct.size(), 0);
                for (size_t k = 0; k < listed.size(); ++k)
                    summed[static_cast<size_t>(std::find(distinct.begin(), distinct.end(), listed[k]) - distinct.begin())] += weights[k];
                if (!distinct.empty()) blends[v] = proportionalBlend(distinct, summed);
            }
        } else {
            // One blend per vertex group, chosen once over the group's exported vertices.
            std::map<size_t, NodeBlend> byGroup;
            std::map<size_t, int64_t> cutOf;
            for (size_t k = 0; k < geoset.matrixGroups.size(); ++k) {
                std::vector<int32_t> listed;
                for (const int32_t id : geoset.matrixGroups[k].objectIds) listed.push_back(links.find(id));
                // A group that lists nothing gets no entry in byGroup, so its vertices stay with
                // the still node.
                if (listed.empty()) continue;
                countNodes(listed, distinct, counts);
                // The limit applies to distinct nodes: a list of six entries naming four nodes is
                // not cut.
                if (distinct.size() > 4) {
                    VertexMoments moments;
                    int64_t vertices = 0;
                    for (size_t v = 0; v < geoset.bindVertices.size(); ++v)
                        if (geoset.bindVertices[v].vertexGroup == k && used[g][v]) moments.add(geoset.bindVertices[v].position), ++vertices;
                    const std::vector<int32_t> kept = mostInfluential(listed, moments, frames, nodeCount, pivots);
                    out.largestGroup = std::max(out.largestGroup, distinct.size());
                    std::vector<int32_t> keptListed;
                    // Filtering the full list, rather than taking kept itself, preserves repeats.
                    // If A, A, B, C, D, E keeps A, B, C and D, the counts are 2, 1, 1, 1.
                    for (const int32_t n : listed)
                        if (std::find(kept.begin(), kept.end(), n) != kept.end()) keptListed.push_back(n);
                    countNodes(keptListed, distinct, counts);
                    // Only vertices marked in used are counted, so cutVertices leaves out those no
                    // exported triangle touches.
                    cutOf[k] = vertices;
                }
                byGroup[k] = proportionalBlend(distinct, counts);
            }
            for (size_t v = 0; v < blends.size(); ++v) {
                const auto it = byGroup.find(geoset.bindVertices[v].vertexGroup);
                if (it != byGroup.end()) blends[v] = it->second;
            }
            for (const auto& [k, n] : cutOf) out.cutVertices += n;
        }
        // Vertices outside the exported triangles cannot set the flag. used[g] needs an entry for
        // each bind vertex, as it is indexed without a check.
        for (size_t v = 0; v < blends.size(); ++v)
            if (used[g][v]) out.usesStatic = out.usesStatic || std::find(blends[v].nodes.begin(), blends[v].nodes.end(), staticNode) != blends[v].nodes.end();
    }
    return out;
}

}  // namespace tess::iqm
