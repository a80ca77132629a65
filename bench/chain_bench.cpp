// Hierarchy setup on one long parent chain, the shape a crafted file uses to make per-node chain
// walks quadratic or worse: choosing a sequence and making a fast poser.
//
//   build/<dir>/bench/tess_bench --benchmark_filter=Chain
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "model/mdx_document.h"

namespace tess {
namespace {

// `depth` nodes, each the parent of the next; only the root has a track, so every other node
// learns its flags from the far end of its chain. One geoset binds a few vertices to the deepest node.
AnimationState& chainModel(int32_t depth) {
    static std::map<int32_t, std::unique_ptr<AnimationState>> models;
    auto& slot = models[depth];
    if (slot) return *slot;
    auto document = std::make_shared<MdxDocument>();
    MdxDocument& m = *document;
    m.nodes.assign(static_cast<size_t>(depth), ModelNode{});
    for (int32_t i = 0; i < depth; ++i) {
        ModelNode& n = m.nodes[static_cast<size_t>(i)];
        n.objectId = 1000 + i;
        n.parentId = i == 0 ? -1 : 1000 + i - 1;
    }
    m.nodes[0].rotationKeys = {{0, {0, 0, 0, 1}}, {1000, {0, 0, 1, 0}}};
    m.sequences.push_back({.start = 0, .end = 1000, .name = "chain"});
    Geoset g;
    for (int k = 0; k < 4; ++k) {
        GeosetVertex v;
        v.position[0] = static_cast<float>(k);
        g.bindVertices.push_back(v);
    }
    g.matrixGroups.push_back({{1000 + depth - 1}});
    m.geosets.push_back(std::move(g));
    slot = std::make_unique<AnimationState>(std::move(document));
    return *slot;
}

void BM_ChainSelectSequence(benchmark::State& state) {
    AnimationState& model = chainModel(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        model.selectSequence(0);
        benchmark::DoNotOptimize(model.cursors.back().rotationFromAncestor);
    }
    state.SetItemsProcessed(state.range(0) * static_cast<int64_t>(state.iterations()));
}

void BM_ChainFastPoser(benchmark::State& state) {
    AnimationState& model = chainModel(static_cast<int32_t>(state.range(0)));
    model.selectSequence(0);
    for (auto _ : state) {
        FastPoser poser(model);
        benchmark::DoNotOptimize(poser.posedVertexCount(0));
    }
    state.SetItemsProcessed(state.range(0) * static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_ChainSelectSequence)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainFastPoser)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
