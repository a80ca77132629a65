// Hierarchy setup on one long parent chain, the shape a crafted file uses to make per-node chain
// walks quadratic or worse: choosing a sequence and making a fast poser.
//
//   build/<dir>/bench/tess_bench --benchmark_filter=Chain
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "anim/fast_pose.h"
#include "model/mdx_model.h"

namespace tess {
namespace {

// `depth` nodes, each the parent of the next; only the root has a track, so every other node
// learns its flags from the far end of its chain. One geoset binds a few vertices to the deepest node.
MdxModel& chainModel(int32_t depth) {
    static std::map<int32_t, std::unique_ptr<MdxModel>> models;
    auto& slot = models[depth];
    if (slot) return *slot;
    slot = std::make_unique<MdxModel>(nullptr, std::span<const uint8_t>{}, nullptr, nullptr);
    MdxModel& m = *slot;
    m.nodes.assign(static_cast<size_t>(std::max(depth, kNodeCapacity)), ModelNode{});
    m.nodeCount = depth;
    for (int32_t i = 0; i < depth; ++i) {
        ModelNode& n = m.nodes[static_cast<size_t>(i)];
        n.objectId = 1000 + i;
        n.parentId = i == 0 ? -1 : 1000 + i - 1;
    }
    m.nodes[0].rotationKeyCount = 2;
    m.nodes[0].rotationKeys = {{0, {0, 0, 0, 1}}, {1000, {0, 0, 1, 0}}};
    m.sequences.push_back({.start = 0, .end = 1000, .name = "chain"});
    m.sequenceCount = 1;
    Geoset g;
    for (int k = 0; k < 4; ++k) {
        GeosetVertex v;
        v.position[0] = static_cast<float>(k);
        g.bindVertices.push_back(v);
    }
    g.vertices = g.bindVertices;
    g.vertexCount = static_cast<int32_t>(g.vertices.size());
    g.matrixGroups.push_back({1, {1000 + depth - 1}});
    g.matrixGroupCount = 1;
    m.geosets.push_back(std::move(g));
    m.geosetCount = 1;
    return m;
}

void BM_ChainSelectSequence(benchmark::State& state) {
    MdxModel& model = chainModel(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        model.selectSequence(0);
        benchmark::DoNotOptimize(model.nodes.back().rotationFromAncestor);
    }
    state.SetItemsProcessed(state.range(0) * static_cast<int64_t>(state.iterations()));
}

void BM_ChainFastPoser(benchmark::State& state) {
    MdxModel& model = chainModel(static_cast<int32_t>(state.range(0)));
    model.selectSequence(0);
    for (auto _ : state) {
        FastPoser poser(model);
        benchmark::DoNotOptimize(poser.fitsModel());
    }
    state.SetItemsProcessed(state.range(0) * static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_ChainSelectSequence)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainFastPoser)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
