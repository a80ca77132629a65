#pragma once
// The timeline's frames: the export's frames of the selected sequence (15 a second, the first at
// its start and the last at its end), so that stepping shows exactly what the MD3 will hold.
#include <cstdint>

namespace tess {

// How many frames the export writes for the interval (at least one).
int32_t timelineFrameCount(int32_t start, int32_t end);
// The whole millisecond the export poses frame j at (j clamped to the frames there are).
int32_t timelineFrameTime(int32_t frame, int32_t start, int32_t end);
// The last frame at or before timeMs (0 before the start, the last one past the end).
int32_t timelineFrameAt(int32_t timeMs, int32_t start, int32_t end);

}  // namespace tess
