// Frames shared out on the process's pool: every chunk is worked once, on a worker index of its own
// run, however many runs share the pool at once (a batch's jobs), and a worker's failure reaches
// the caller without losing the pool for the runs after it.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "md3/frame_workers.h"

namespace tess::md3 {
namespace {

// Runs chunks on workers and checks each chunk was worked once, by a worker within the run, no
// worker index used by two threads at once.
void checkRun(size_t workers, size_t chunks) {
    std::vector<std::atomic<int>> worked(chunks);
    std::vector<std::atomic<int>> inUse(workers);
    std::atomic<bool> overlap{false}, outside{false};
    runChunks(workers, chunks, [&](size_t worker, size_t chunk) {
        if (worker >= workers) {
            outside = true;
            return;
        }
        if (inUse[worker]++ != 0) overlap = true;
        ++worked[chunk];
        std::this_thread::yield();
        --inUse[worker];
    });
    EXPECT_FALSE(outside);
    EXPECT_FALSE(overlap);
    for (size_t c = 0; c < chunks; ++c) EXPECT_EQ(worked[c].load(), 1) << "chunk " << c << " of " << chunks;
}

TEST(FrameWorkers, EveryChunkOnceOnItsRunsWorkers) {
    const struct {
        size_t workers, chunks;
    } cases[] = {{1, 7}, {2, 1}, {4, 12}, {16, 48}, {300, 5}};
    for (const auto& c : cases) checkRun(c.workers, c.chunks);
}

TEST(FrameWorkers, RunsSideBySideShareThePool) {
    std::vector<std::thread> jobs;
    for (int j = 0; j < 6; ++j)
        jobs.emplace_back([j] {
            const OccupiedThread busy;
            for (int round = 0; round < 20; ++round) checkRun(2 + static_cast<size_t>(j), 3 * (2 + static_cast<size_t>(j)));
        });
    for (std::thread& t : jobs) t.join();
}

TEST(FrameWorkers, AFailureReachesTheCallerAndThePoolServesOn) {
    EXPECT_THROW(runChunks(8, 24,
                           [](size_t, size_t chunk) {
                               if (chunk == 5) throw std::runtime_error("chunk 5");
                           }),
                 std::runtime_error);
    checkRun(8, 24);
}

}  // namespace
}  // namespace tess::md3
