#include "md3/frame_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tess::md3 {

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

namespace {

// One runChunks call: its chunks, taken in turn by whoever works on it.
struct ChunkRun {
    ChunkRun(const std::function<void(size_t, size_t)>& w, size_t c, size_t n) : work(w), chunks(c), workers(n) {}

    const std::function<void(size_t, size_t)>& work;
    size_t chunks;
    size_t workers;             // worker indices 0 .. workers - 1
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    size_t joined = 1;          // workers given out (the caller is 0); under the pool's lock
    size_t running = 0;         // pool threads working on it; under the pool's lock

    void loop(size_t worker) {
        try {
            for (size_t c; !stop && (c = next.fetch_add(1)) < chunks;) work(worker, c);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    }
};

class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    size_t size() const { return size_; }

    // The pool's threads that no run and no occupied thread holds, the caller's own thread not
    // counted as occupying one.
    size_t idle() {
        const std::lock_guard<std::mutex> hold(lock_);
        const int64_t busy = working_ + std::max<int64_t>(occupied_ - 1, 0);
        return static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(size_) - busy, 0));
    }

    void run(ChunkRun& r) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            startThreads();
            open_.push_back(&r);
        }
        changed_.notify_all();
        r.loop(0);
        std::unique_lock<std::mutex> hold(lock_);
        std::erase(open_, &r);  // every chunk is taken: no one else need join
        changed_.wait(hold, [&] { return r.running == 0; });
    }

    void occupy(int by) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            occupied_ += by;
        }
        if (by < 0) changed_.notify_all();
    }

private:
    WorkerPool() : size_(usableCores() - 1) {}

    // The cores this process may run on (taskset narrows them), else every core.
    static size_t usableCores() {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
        return std::max(1u, std::thread::hardware_concurrency());
    }

    // Started on first use, so that a process that never shares out frames starts none; as many as
    // can be had.
    void startThreads() {
        if (started_) return;
        started_ = true;
        for (size_t t = 0; t < size_; ++t) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    bool mayJoin() const { return !open_.empty() && working_ + occupied_ < static_cast<int64_t>(size_); }

    void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] { return closing_ || mayJoin(); });
            if (closing_) return;
            ChunkRun& r = *open_.front();
            const size_t worker = r.joined++;
            if (r.joined == r.workers) open_.erase(open_.begin());
            ++r.running, ++working_;
            hold.unlock();
            r.loop(worker);
            hold.lock();
            --r.running, --working_;
            changed_.notify_all();
        }
    }

    const size_t size_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    std::vector<ChunkRun*> open_;  // runs that may take another worker, oldest first
    int64_t working_ = 0;          // pool threads on a run
    int64_t occupied_ = 0;         // threads marked busy with work of their own
    bool started_ = false, closing_ = false;
};

}  // namespace

void runChunks(size_t workers, size_t chunks, const std::function<void(size_t worker, size_t chunk)>& work) {
    ChunkRun r(work, chunks, std::max<size_t>(workers, 1));
    if (r.workers == 1 || chunks <= 1 || WorkerPool::shared().size() == 0)
        r.loop(0);
    else
        WorkerPool::shared().run(r);
    if (r.failure) std::rethrow_exception(r.failure);
}

size_t exportWorkers(int requested, int64_t frames, int64_t vertexFrames, int64_t bytesPerWorker) {
    constexpr int64_t kMaxWorkers = 256;  // a caller's figure, not the machine's
    int64_t n = requested > 0 ? requested
                              : std::min(1 + static_cast<int64_t>(WorkerPool::shared().idle()),
                                         vertexFrames / kMinWorkerVertexFrames);
    n = std::min({n, frames / kMinChunkFrames, kMaxWorkers, kWorkersMemory / std::max<int64_t>(bytesPerWorker, 1)});
    return static_cast<size_t>(std::max<int64_t>(n, 1));
}

OccupiedThread::OccupiedThread() { WorkerPool::shared().occupy(1); }
OccupiedThread::~OccupiedThread() { WorkerPool::shared().occupy(-1); }

}  // namespace tess::md3
