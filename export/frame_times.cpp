#include "export/frame_times.h"

#include <algorithm>
#include <cmath>

namespace tess {

double exactFrameCount(int32_t start, int32_t end, double framesPerSecond) {
    return (static_cast<double>(end) - static_cast<double>(start)) * framesPerSecond * 0.001;
}

int32_t sampleTime(int32_t start, int32_t end, int64_t frameCount, int64_t frame) {
    const double duration = static_cast<double>(end) - static_cast<double>(start);
    double t = frameCount == 1
                   ? static_cast<double>(start)
                   : (static_cast<double>(frame) / (static_cast<double>(frameCount) - 1.0)) * duration + start;
    t = std::trunc(static_cast<double>(static_cast<float>(t)));
    // Rounding to float can step past the interval's ends near the limits of the int32 range.
    t = std::clamp(t, static_cast<double>(start), static_cast<double>(std::max(start, end)));
    return static_cast<int32_t>(t);
}

}  // namespace tess
