#pragma once
// When a sequence's frames are sampled: the plain export's rule, which every export shares so that
// a frame shows the same moment in either format.
#include <cstdint>

namespace tess {

inline constexpr int32_t kFramesPerSecond = 15;

// The plain export's sampling: F = duration x 15 / 1000 (truncated later, at least one frame
// here); frame j at j / (F - 1) x duration + start, rounded to float, then truncated to whole
// milliseconds; a single frame samples the start.
// Another rate samples the same way with its own count.
double exactFrameCount(int32_t start, int32_t end, double framesPerSecond = kFramesPerSecond);
int32_t sampleTime(int32_t start, int32_t end, int64_t frameCount, int64_t frame);

}  // namespace tess
