/*
 * Estimates a conversion's peak memory and makes jobs wait until their estimates fit together
 * under one total.
 */
#include "cli/memory_budget.h"

#include <algorithm>

#include "md3/md3_writer.h"

namespace tess::cli {

uint64_t expectedPeakBytes(const MdxDocument& model, const Options& options, uint64_t fileSize) {
    uint64_t vertices = 0, triangles = 0;
    for (const Geoset& g : model.geosets) {
        vertices += g.bindVertices.size();
        triangles += g.indices.size() / 3;
    }
    uint64_t longest = 1, all = 0;
    for (const Sequence& s : model.sequences) {
        const auto frames = static_cast<uint64_t>(std::max(md3FrameCount(s.start, s.end), 1));
        longest = std::max(longest, frames);
        all += frames;
    }
    // Sequences of 10 and 30 frames count as 40 in a game-ready export with sequences chosen,
    // otherwise as 30.
    const uint64_t frames = options.gameReady && !options.sequences.empty() ? std::max<uint64_t>(all, 1) : longest;
    // 8 bytes per vertex and frame, plus the texture coordinates and triangles once.
    const uint64_t md3 = vertices * frames * 8 + vertices * 8 + triangles * 12;
    constexpr uint64_t kBase = 16ull << 20;
    return kBase + 4 * fileSize + (options.gameReady ? 2 : 1) * md3;
}

void MemoryBudget::acquire(uint64_t bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    // With nothing running, a job larger than the whole total still starts; otherwise it would
    // wait forever.
    freed_.wait(hold, [&] { return total_ == 0 || running_ == 0 || used_ + bytes <= total_; });
    used_ += bytes;
    ++running_;
}

void MemoryBudget::release(uint64_t bytes) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        used_ -= std::min(used_, bytes);
        --running_;
    }
    // Waiters need different amounts, so all must recheck.
    freed_.notify_all();
}

}  // namespace tess::cli
