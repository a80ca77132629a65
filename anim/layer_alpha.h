#pragma once
// The alpha a material layer is drawn with at a time of the selected sequence. Its KMTA track is
// read the way a geoset animation's alpha is: it takes part only when one of its keys lies exactly
// at the sequence start, and it is stepped, not interpolated (a key's value holds until the next
// key within the sequence is reached). Otherwise the layer's constant alpha applies.
#include <cstdint>

#include "model/mdx_types.h"

namespace tess {

// animated: the preview's visibility animation is on; off, only the constant alpha is drawn.
float layerAlphaAt(const MaterialLayer& layer, int32_t sequenceStart, int32_t sequenceEnd, int32_t timeMs,
                   bool animated);

}  // namespace tess
