/*
 * Chooses how many threads an export gets, cuts its frames into contiguous chunks and runs a
 * callback over them. The workers share an atomic counter that hands out chunk numbers, a stop
 * flag and the first exception caught. The calling thread works as worker 0 and then joins the
 * others.
 */
#include "md3/frame_workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tess::md3 {

size_t exportWorkers(int requested, int64_t frames, int64_t bytesPerWorker) {
    constexpr int64_t kMaxWorkers = 256;  // a caller's figure, not the machine's
    int64_t n = requested > 0 ? requested : static_cast<int64_t>(std::thread::hardware_concurrency());
    // With 100 frames, 8 threads and 16 MiB per worker this is min(8, 25, 256, 4) = 4. An unknown
    // core count (0) or fewer than 4 frames gives 0, which the return raises to 1.
    n = std::min({n, frames / kMinChunkFrames, kMaxWorkers, kWorkersMemory / std::max<int64_t>(bytesPerWorker, 1)});
    return static_cast<size_t>(std::max<int64_t>(n, 1));
}

std::vector<int64_t> chunkStarts(int64_t frames, size_t workers) {
    constexpr int64_t kChunksPerWorker = 3;
    const int64_t wanted = workers <= 1 ? 1 : static_cast<int64_t>(workers) * kChunksPerWorker;
    const int64_t chunks = std::clamp<int64_t>(frames / kMinChunkFrames, 1, wanted);
    std::vector<int64_t> starts;
    // Multiplying before dividing spreads the remainder: 14 frames in 3 chunks start at 0, 4 and
    // 9.
    for (int64_t c = 0; c < chunks; ++c) starts.push_back(frames * c / chunks);
    return starts;
}

void runChunks(size_t workers, size_t chunks, const std::function<void(size_t worker, size_t chunk)>& work) {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto loop = [&](size_t worker) {
        try {
            for (size_t c; !stop && (c = next.fetch_add(1)) < chunks;) work(worker, c);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
    for (size_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(loop, w);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the others take the chunks
        }
    }
    loop(0);
    // The threads use this function's locals by reference, so they must end before it returns or
    // rethrows.
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tess::md3
