#pragma once
// The frame limits every export starts from.
#include <cstdint>

namespace tess {

// No export writes more frames than this unless told to (about 1.8 hours at 15 frames per second):
// a real model's longest sequence is about a minute, and a file claiming more is damaged or hostile.
inline constexpr int64_t kDefaultMaxFrames = 100000;

// The MD3 export's default frame budget: the format's MD3_MAX_FRAMES.
inline constexpr int64_t kDefaultFrameBudget = 1024;

}  // namespace tess
