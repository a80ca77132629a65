// Posing and MD3 export, literal against fast, on generated models, with the plain cost of writing
// the same bytes to a file as the floor. Prints the ratios at the end of the run.
//
//   build/<dir>/bench/tess_bench                                  everything (the literal export alone
//                                                                 takes one to two minutes)
//   build/<dir>/bench/tess_bench --benchmark_filter='Fast|Write'  without the literal runs
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "md3/export.h"
#include "md3/game_ready.h"
#include "io/file_io.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

// 20 geosets, 20,000 vertices, bones 8 deep, one 10-second sequence (150 frames), keys about every
// 50 ms on every track (denser than the frames).
AnimationState& exportModel() {
    static AnimationState model(test::makeRandomDocument(2024, test::largeModelOptions(20, 20000, 8, 10000, 50)));
    return model;
}

// 50,000 vertices in 10 geosets, bones 8 deep.
AnimationState& poseModel() {
    static AnimationState model(test::makeRandomDocument(4048, test::largeModelOptions(10, 50000, 8, 10000, 50)));
    return model;
}

const std::filesystem::path& outputDirectory() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("tessaline-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

const std::vector<uint8_t> kAllGeosets(20, 1);

uint64_t exportedBytes = 0;

void BM_ExportLiteral(benchmark::State& state) {
    AnimationState& model = exportModel();
    const std::string path = (outputDirectory() / "literal.md3").string();
    uint64_t bytes = 0;
    for (auto _ : state) {
        const ExportSummary s =
            exportMd3(model, path, 0, "", kAllGeosets, [&](int32_t t) { model.poseAtTime(t); });
        if (!s.ok) state.SkipWithError("export failed");
        bytes = s.bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
}

void BM_ExportFast(benchmark::State& state) {
    AnimationState& model = exportModel();
    const std::string path = (outputDirectory() / "fast.md3").string();
    uint64_t bytes = 0;
    for (auto _ : state) {
        const ExportSummary s = exportMd3(model, path, 0, "", kAllGeosets);
        if (!s.ok) state.SkipWithError("export failed");
        bytes = s.bytes;
    }
    exportedBytes = bytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
}

// Resident memory in bytes from /proc/self/status ("VmRSS:", "VmHWM:"), 0 when unavailable.
uint64_t residentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kb = 0;
    while (status >> key) {
        if (key == field + ":" && status >> kb) return kb * 1024;
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Starts a measurement of the peak: what the heap holds free goes back to the system first (else
// the warm run's freed blocks stay resident, the measured export reuses them, and its peak reads as
// nothing above the start), then writing 5 to clear_refs resets the peak (Linux). The resident size
// it starts from.
uint64_t startPeakMeasurement() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentBytes("VmRSS");
}

// Extra memory of one fast export: the peak resident size during it above the size before it.
int64_t measureExportMemory() {
    AnimationState& model = exportModel();
    const std::string path = (outputDirectory() / "memory.md3").string();
    exportMd3(model, path, 0, "", kAllGeosets);  // warm: the sink's block and the page cache
    const uint64_t before = startPeakMeasurement();
    const ExportSummary s = exportMd3(model, path, 0, "", kAllGeosets);
    const uint64_t peak = residentBytes("VmHWM");
    if (before == 0 || peak == 0 || !s.ok) return -1;
    exportedBytes = s.bytes;
    return static_cast<int64_t>(peak) - static_cast<int64_t>(before);
}

// The floor: the same number of bytes written to a file in 1 MiB blocks, through the same
// replace-when-complete file writer the export uses.
void BM_WriteSameBytes(benchmark::State& state) {
    if (exportedBytes == 0) {
        // Size of the export, if the fast export did not run first.
        const ExportSummary s = exportMd3(exportModel(), (outputDirectory() / "size.md3").string(), 0, "", kAllGeosets);
        exportedBytes = s.bytes;
    }
    const std::vector<uint8_t> block(size_t{1} << 20, 0x5A);
    const std::string path = (outputDirectory() / "plain.bin").string();
    for (auto _ : state) {
        AtomicFileWriter file(path);
        for (uint64_t left = exportedBytes; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
            file.write(std::span<const uint8_t>(block.data(), n));
            left -= n;
        }
        if (file.commit()) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(exportedBytes) * static_cast<int64_t>(state.iterations()));
}

uint64_t gameReadyBytes = 0;

// The game-ready export of the same model and sequence: every frame posed twice (the survey, then
// the writing), normals turned, bounds and radius, written frame by frame in place.
GameReadyOptions gameReadyOptions() {
    GameReadyOptions o;
    o.sequences = {0};
    o.writeFrameTables = false;
    o.memoryBudget = int64_t{1} << 40;  // the whole sequence: the budget is not what is measured
    return o;
}

void BM_ExportGameReady(benchmark::State& state) {
    const auto document = exportModel().sharedDocument();
    const std::string path = (outputDirectory() / "game-ready.md3").string();
    for (auto _ : state) {
        const GameReadyReport r = exportGameReadyMd3(document, gameReadyOptions(), path);
        if (!r.ok) state.SkipWithError(r.error.c_str());
        gameReadyBytes = r.fileSize;
    }
    state.SetBytesProcessed(static_cast<int64_t>(gameReadyBytes) * static_cast<int64_t>(state.iterations()));
}

// The same on the calling thread alone, every frame in order.
void BM_ExportGameReadyOneThread(benchmark::State& state) {
    const auto document = exportModel().sharedDocument();
    const std::string path = (outputDirectory() / "game-ready-1.md3").string();
    GameReadyOptions options = gameReadyOptions();
    options.threads = 1;
    for (auto _ : state) {
        const GameReadyReport r = exportGameReadyMd3(document, options, path);
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(gameReadyBytes) * static_cast<int64_t>(state.iterations()));
}

// The floor for it: as many bytes written plainly.
void BM_WriteGameReadyBytes(benchmark::State& state) {
    if (gameReadyBytes == 0)
        gameReadyBytes = exportGameReadyMd3(exportModel().sharedDocument(), gameReadyOptions(),
                                            (outputDirectory() / "size.md3").string())
                             .fileSize;
    const std::vector<uint8_t> block(size_t{1} << 20, 0x5A);
    const std::string path = (outputDirectory() / "plain-game-ready.bin").string();
    for (auto _ : state) {
        AtomicFileWriter file(path);
        for (uint64_t left = gameReadyBytes; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
            file.write(std::span<const uint8_t>(block.data(), n));
            left -= n;
        }
        if (file.commit()) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(gameReadyBytes) * static_cast<int64_t>(state.iterations()));
}

// Extra memory of one game-ready export, as measureExportMemory measures the plain one's.
int64_t measureGameReadyMemory() {
    const auto document = exportModel().sharedDocument();
    const std::string path = (outputDirectory() / "memory-game-ready.md3").string();
    exportGameReadyMd3(document, gameReadyOptions(), path);
    const uint64_t before = startPeakMeasurement();
    const GameReadyReport r = exportGameReadyMd3(document, gameReadyOptions(), path);
    const uint64_t peak = residentBytes("VmHWM");
    if (before == 0 || peak == 0 || !r.ok) return -1;
    gameReadyBytes = r.fileSize;
    return static_cast<int64_t>(peak) - static_cast<int64_t>(before);
}

// One pose per iteration, the time advancing by one 20 ms preview tick and looping at the end.
template <bool Fast>
void posePerTick(benchmark::State& state) {
    AnimationState& model = poseModel();
    FastPoser poser(model);
    model.visibilityAnimationEnabled = 1;
    model.selectSequence(0);
    int32_t t = model.sequenceStart;
    for (auto _ : state) {
        if (Fast)
            poser.poseAtTime(t);
        else
            model.poseAtTime(t);
        t += 20;
        if (t > model.sequenceEnd) {
            model.selectSequence(0);
            t = model.sequenceStart;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50000);
}
void BM_Pose50kLiteral(benchmark::State& state) { posePerTick<false>(state); }
void BM_Pose50kFast(benchmark::State& state) { posePerTick<true>(state); }

BENCHMARK(BM_ExportLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportFast)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportGameReady)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportGameReadyOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteGameReadyBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pose50kLiteral)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pose50kFast)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Remembers the mean real time per iteration of every benchmark run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

void printRatios(const std::map<std::string, double>& s) {
    // Run names carry their settings ("BM_ExportFast/min_time:2.000"); match the function's name.
    const auto get = [&](const std::string& name) {
        for (const auto& [run, seconds] : s)
            if (run == name || run.rfind(name + "/", 0) == 0) return seconds;
        return 0.0;
    };
    const double literalExport = get("BM_ExportLiteral");
    const double fastExport = get("BM_ExportFast");
    const double plainWrite = get("BM_WriteSameBytes");
    const double literalPose = get("BM_Pose50kLiteral");
    const double fastPose = get("BM_Pose50kFast");
    const double gameReady = get("BM_ExportGameReady");
    const double gameReadyWrite = get("BM_WriteGameReadyBytes");
    const double gameReadyOne = get("BM_ExportGameReadyOneThread");
    std::printf("\n");
    if (fastExport > 0 && literalExport > 0)
        std::printf("export, literal / fast:            %8.1fx   (target >= 100x)\n", literalExport / fastExport);
    if (fastExport > 0 && plainWrite > 0)
        std::printf("export fast / plain write:         %8.2fx   (target <= 3x)\n", fastExport / plainWrite);
    if (const int64_t extra = measureExportMemory(); extra >= 0)
        std::printf("export output %.2f MB, extra resident memory at peak %.2f MB (output %+.2f MB)\n",
                    static_cast<double>(exportedBytes) / 1e6, static_cast<double>(extra) / 1e6,
                    (static_cast<double>(extra) - static_cast<double>(exportedBytes)) / 1e6);
    if (gameReady > 0 && gameReadyWrite > 0)
        std::printf("game-ready / plain write:          %8.2fx   (target <= 3x)\n", gameReady / gameReadyWrite);
    if (gameReady > 0 && fastExport > 0)
        std::printf("game-ready / fast export:          %8.2fx\n", gameReady / fastExport);
    if (gameReadyOne > 0 && gameReadyWrite > 0)
        std::printf("game-ready, one thread / write:    %8.2fx\n", gameReadyOne / gameReadyWrite);
    if (const int64_t extra = measureGameReadyMemory(); extra >= 0)
        std::printf("game-ready output %.2f MB, extra resident memory at peak %.2f MB (one frame of it %.2f MB)\n",
                    static_cast<double>(gameReadyBytes) / 1e6, static_cast<double>(extra) / 1e6,
                    static_cast<double>(gameReadyBytes) / 150 / 1e6);
    if (fastPose > 0)
        std::printf("pose of 50,000 vertices, fast:     %8.3f ms (target < 2 ms)\n", fastPose * 1e3);
    if (fastPose > 0 && literalPose > 0)
        std::printf("pose, literal / fast:              %8.1fx\n", literalPose / fastPose);
}

}  // namespace
}  // namespace tess

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tess::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    tess::printRatios(reporter.seconds);
    std::error_code ec;
    std::filesystem::remove_all(tess::outputDirectory(), ec);
    benchmark::Shutdown();
    return 0;
}
