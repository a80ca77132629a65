#pragma once
// Frames shared out among threads: once the cursors before each chunk of frames are known
// (walkFrames), every chunk can be posed and encoded on its own. The calling thread is one of the
// workers, so callbacks it alone makes (progress) stay on it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tess::md3 {

// The threads an export uses: requested, or with 0 the calling thread and the shared pool's idle
// threads (one per core when nothing else runs), as many as its vertexFrames (vertices posed, over
// every frame) give kMinWorkerVertexFrames each, so that a small model is not shared out at a cost
// above what it saves; never more than the chunks that `frames` give (at least kMinChunkFrames each),
// nor than keep every worker's own state (about bytesPerWorker each) within kWorkersMemory; at least 1.
inline constexpr int64_t kMinChunkFrames = 4;
inline constexpr int64_t kMinWorkerVertexFrames = 50000;
inline constexpr int64_t kWorkersMemory = int64_t{64} << 20;
size_t exportWorkers(int requested, int64_t frames, int64_t vertexFrames, int64_t bytesPerWorker);

// The first frame of each chunk, ascending from 0: a few chunks per worker, so that a worker slowed by
// other work on the machine holds up little.
std::vector<int64_t> chunkStarts(int64_t frames, size_t workers);

// Runs work(worker, chunk) for every chunk, each chunk once, on up to `workers` threads (worker 0 is
// the calling thread), taking chunks in order as they come free. The other workers come from one
// pool the whole process shares, of a thread per core but one, so that exports side by side (a
// batch's jobs) share the cores rather than each starting threads of its own: a pool thread joins
// an export while fewer than the pool's size are working (pool threads and occupied threads
// together), and one that joins finds the chunks that are left. The first exception a worker throws
// is rethrown here once every worker has ended.
void runChunks(size_t workers, size_t chunks, const std::function<void(size_t worker, size_t chunk)>& work);

// Marks the calling thread as busy with work of its own (a batch's job) for its lifetime, so that
// the pool's threads join exports only for the cores that are left.
class OccupiedThread {
public:
    OccupiedThread();
    ~OccupiedThread();
    OccupiedThread(const OccupiedThread&) = delete;
    OccupiedThread& operator=(const OccupiedThread&) = delete;
};

}  // namespace tess::md3
