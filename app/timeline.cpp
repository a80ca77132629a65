/*
 * Maps a frame number to the millisecond the MD3 export poses it at and, by binary search over
 * those same times, a millisecond back to a frame, so both directions share one rounding.
 */
#include "app/timeline.h"

#include <algorithm>

#include "md3/md3_writer.h"

namespace tess {

int32_t timelineFrameCount(int32_t start, int32_t end) { return std::max(1, md3FrameCount(start, end)); }

int32_t timelineFrameTime(int32_t frame, int32_t start, int32_t end) {
    const int32_t count = timelineFrameCount(start, end);
    return md3PoseTime(md3SampleTime(std::clamp(frame, 0, count - 1), count, start, end));
}

int32_t timelineFrameAt(int32_t timeMs, int32_t start, int32_t end) {
    const int32_t count = timelineFrameCount(start, end);
    // Frames are a few dozen to a few thousand: a binary search over their times.
    int32_t lo = 0, hi = count - 1;
    if (timeMs < timelineFrameTime(0, start, end)) return 0;
    while (lo < hi) {
        // Rounding up keeps lo = mid advancing: with lo 3 and hi 4, mid is 4; rounding down would
        // repeat 3 forever.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (timelineFrameTime(mid, start, end) <= timeMs)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

}  // namespace tess
