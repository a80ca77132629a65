// Loads arbitrary bytes as an MDX file, then selects sequences, poses and draws the result the way
// the preview and the export do, and evaluates every layer's alpha: whatever the reader kept must be
// safe for its consumers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "anim/drawn_alpha.h"
#include "preview/headless_device.h"
#include "preview/preview_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::HeadlessDevice device;
    tess::MdxModel model(&device, std::span<const uint8_t>(data, size));
    if (model.status() != tess::LoadStatus::Loaded) return 0;

    tess::AnimationState& animation = model.animation;
    std::vector<uint8_t> selected(model.document().geosets.size(), 1);
    const auto sequences = static_cast<int32_t>(std::min<size_t>(model.document().sequences.size(), 4));
    for (int32_t s = 0; s < std::max(sequences, 1); ++s) {
        animation.selectSequence(s);
        int64_t start = animation.sequenceStart, end = animation.sequenceEnd;
        // Non-decreasing times across the interval, and one past its end.
        for (int64_t step = 0; step <= 4; ++step) {
            int64_t t = end >= start ? start + (end - start) * step / 4 : start;
            model.drawPreview(static_cast<int32_t>(t), selected, static_cast<uint8_t>(step & 1));
            // What drawing with the materials reads of the geoset and layer alpha tracks (the textures
            // that drawing needs would be looked for on disk).
            const tess::anim::TrackTime when = tess::anim::sequenceTime(model.document(), s, static_cast<int32_t>(t));
            for (size_t g = 0; g < model.document().geosets.size(); ++g) (void)tess::anim::geosetAlpha(model.document(), g, when);
            for (const tess::Material& material : model.document().materials)
                for (const tess::MaterialLayer& layer : material.layers) (void)tess::anim::layerAlpha(layer, when);
        }
        animation.poseAtTime(static_cast<int32_t>(std::min<int64_t>(end + 1, INT32_MAX)));
    }
    return 0;
}
