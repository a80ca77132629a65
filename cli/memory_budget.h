#pragma once
// How much memory a conversion is expected to need at its peak, and the budget that keeps the
// batch's jobs together within the memory the system has: a job that would pass it waits until
// others finish (one job always runs, however large).
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cli/cli.h"
#include "model/mdx_document.h"

namespace tess::cli {

// From the document: the document itself (a few times its file), and the MD3 that the export
// holds in memory (the plain export up to the file's size; the game-ready one builds the whole
// image and copies it), with the frames of every sequence it may write.
uint64_t expectedPeakBytes(const MdxDocument& model, const Options& options, uint64_t fileSize);

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t total) : total_(total) {}  // 0: no limit
    void acquire(uint64_t bytes);
    void release(uint64_t bytes);

private:
    std::mutex lock_;
    std::condition_variable freed_;
    uint64_t total_;
    uint64_t used_ = 0;
    int running_ = 0;
};

}  // namespace tess::cli
