/*
 * Works out how opaque geosets and material layers are at a given moment, and whether that opacity
 * counts as visible. sequenceTime builds the moment that both alpha lookups take, and alphaShows
 * judges a resulting value.
 */
#include "anim/drawn_alpha.h"

#include <cmath>

#include "anim/pose.h"

namespace tess::anim {

TrackTime sequenceTime(const MdxDocument& model, int32_t sequence, int32_t timeMs) {
    TrackTime when;
    when.globalSequences = model.globalSequences;
    if (sequence < 0 || static_cast<size_t>(sequence) >= model.sequences.size()) return when;
    const Sequence& s = model.sequences[static_cast<size_t>(sequence)];
    if (s.end < s.start) return when;
    // Reached only for a usable sequence; the early returns above leave the default in place, with
    // the global sequences already filled in.
    when.bindPose = false;
    when.sequenceStart = s.start;
    when.sequenceEnd = s.end;
    when.time = timeMs;
    return when;
}

float geosetAlpha(const MdxDocument& model, size_t geoset, const TrackTime& when) {
    const GeosetAnimation* named = nullptr;
    for (const GeosetAnimation& a : model.geosetAnimations)
        if (a.geosetId >= 0 && static_cast<size_t>(a.geosetId) == geoset) named = &a;
    return named ? trackValue(alphaTrackOf(*named), named->staticAlpha, 1.0f, when) : 1.0f;
}

float layerAlpha(const MaterialLayer& layer, const TrackTime& when) {
    return trackValue(trackOf(layer.alphaTrack), layer.alpha, 1.0f, when);
}

std::span<const MaterialLayer> geosetLayers(const MdxDocument& model, size_t geoset) {
    if (geoset >= model.geosets.size()) return {};
    const uint32_t material = model.geosets[geoset].materialId;
    if (material >= model.materials.size()) return {};
    return model.materials[material].layers;
}

// NaN is tested first, so alphaColor never has to convert it. A colour of 0x05FFFFFF shows,
// 0x04FFFFFF does not.
bool alphaShows(float alpha) { return std::isnan(alpha) || (alphaColor(alpha) >> 24) >= 5; }

}  // namespace tess::anim
