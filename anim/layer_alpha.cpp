#include "anim/layer_alpha.h"

#include <span>

#include "anim/key_cursor.h"

namespace tess {

float layerAlphaAt(const MaterialLayer& layer, int32_t sequenceStart, int32_t sequenceEnd, int32_t timeMs,
                   bool animated) {
    const std::span<const FloatKey> keys = layer.alphaTrack.keys;
    int32_t current = 0, next = 0;
    if (!animated || !anim::placeCursor(keys, sequenceStart, sequenceEnd, current, next)) return layer.alpha;
    // Without the geoset alpha's cursor kept from frame to frame, every step it would have taken
    // by now is taken at once; stepCursor stops at the last key within the sequence.
    for (int32_t previous = -1; previous != current;) {
        previous = current;
        anim::stepCursor(keys, sequenceEnd, timeMs, current, next);
    }
    return keys[static_cast<size_t>(current)].value;
}

}  // namespace tess
