#pragma once
// The alpha the game draws a geoset and each layer of its material with at a time, from the same
// track evaluation for both: a geoset's from the geoset animation that names it (the last one, as
// the game takes it; none: 1), a layer's from its KMTA track or its static alpha. What is drawn
// with an alpha that does not show is left out of an export.
#include <cstddef>
#include <cstdint>
#include <span>

#include "anim/track_value.h"
#include "model/mdx_document.h"

namespace tess::anim {

// The time of a sequence (an index naming no sequence, or one that ends before it starts, gives
// the bind pose); timeMs on the model's time line.
TrackTime sequenceTime(const MdxDocument& model, int32_t sequence, int32_t timeMs);

float geosetAlpha(const MdxDocument& model, size_t geoset, const TrackTime& when);
float layerAlpha(const MaterialLayer& layer, const TrackTime& when);

// The layers of the geoset's material; none when it names no material.
std::span<const MaterialLayer> geosetLayers(const MdxDocument& model, size_t geoset);

// Whether a surface drawn with this alpha is seen: the preview's alpha test discards vertex alpha
// bytes below 5, and so the game-ready export collapses such surfaces. A damaged file's NaN is
// drawn as if it were 1, as a package draws it.
bool alphaShows(float alpha);

}  // namespace tess::anim
