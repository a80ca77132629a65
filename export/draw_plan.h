#pragma once
// What each exported geoset draws in each frame, by the game's rules: its geoset animation's
// alpha, and each layer of its material. A layer whose alpha stays the same over the exported
// frames is drawn as a stage of its material's shader (with that alpha); one whose alpha changes is
// drawn by a surface of its own, the geometry repeated, seen in the frames where it shows. Nothing
// here is particular to one output format.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "anim/track_value.h"
#include "model/mdx_document.h"

namespace tess {

// One drawing of a geoset: layers of its material drawn together, in their order.
struct LayerRun {
    int32_t geoset = -1;
    int32_t material = -1;        // -1: the geoset names no material that has layers
    std::vector<int32_t> layers;  // into the material's layers, ascending; empty without a material
    // Per layer: its alpha where it stays the same over the export, 1 where it changes.
    std::vector<float> alphas;
    bool animated = false;  // one layer whose alpha changes over the export
    // The runs of the same geoset before this one (indices into its list) that are drawn in some
    // frame together with it: this one draws over them, on the same depth.
    std::vector<size_t> drawnOver;
};

// The shader names of one geoset's runs, in order (a package's shader scripts, say).
using LayerShaders = std::function<std::vector<std::string>(std::span<const LayerRun>)>;

struct DrawPlan {
    std::vector<LayerRun> runs;  // geoset by geoset in the order given, each geoset's in layer order
    // Per run, per frame: 1 where it is seen. Empty for a run seen in every frame.
    std::vector<std::vector<uint8_t>> shown;

    bool seen(size_t run, size_t frame) const { return shown[run].empty() || shown[run][frame]; }
};

// The runs of each geoset over the frames (the times they are sampled at). splitLayers: layers
// whose alpha changes get runs of their own, and layers that never show are left out; otherwise
// each geoset is one run of its whole material, seen where its geoset alpha and its most opaque
// layer show. Without visibility every geoset is one run seen in every frame.
DrawPlan planDraws(const MdxDocument& model, std::span<const int32_t> geosets, std::span<const anim::TrackTime> frames,
                   bool splitLayers, bool visibility);

}  // namespace tess
