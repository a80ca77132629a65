// What the viewer does on the window's thread when a model opens: finding the bounds of what it
// draws standing (posing it through its standing sequence, or every sequence) to frame it.
#include <benchmark/benchmark.h>

#include "app/model_bounds.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

void BM_ModelBounds50k(benchmark::State& state) {
    static const auto document = test::makeRandomDocument(4048, test::largeModelOptions(10, 50000, 8, 10000, 50));
    for (auto _ : state) benchmark::DoNotOptimize(modelBounds(document));
}

}  // namespace
}  // namespace tess

BENCHMARK(tess::BM_ModelBounds50k)->Unit(benchmark::kMillisecond)->MinTime(1.0);
