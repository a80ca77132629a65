/*
 * Works out which layers of each geoset are drawn together and in which frames. planDraws makes a
 * GeosetRuns per geoset, which samples the alphas, appends its runs to the shared plan and then
 * compares them for overlaps. evaluateLayers has to run first, since whole and split read what it
 * fills in. The plan's runs and shown grow in step, so one index serves both.
 */
#include "export/draw_plan.h"

#include <algorithm>
#include <cmath>

#include "anim/drawn_alpha.h"

namespace tess {
namespace {

using anim::alphaShows;

// Per frame, 1 where the product of the two alphas shows; empty when it shows in every frame.
std::vector<uint8_t> shownWhere(std::span<const float> geoset, std::span<const float> layer) {
    std::vector<uint8_t> shown(geoset.size());
    bool always = true;
    // The assignment stores this frame's flag and the &= folds it into always. Flags 1, 0, 1 are
    // kept, while 1, 1, 1 become an empty list, as do no frames at all. layer needs at least as
    // many values as geoset.
    for (size_t f = 0; f < geoset.size(); ++f) always &= (shown[f] = alphaShows(geoset[f] * layer[f])) != 0;
    if (always) shown.clear();
    return shown;
}

// An empty list counts as seen in every frame. With no frames nothing is seen together.
bool seenTogether(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t frames) {
    for (size_t f = 0; f < frames; ++f)
        if ((a.empty() || a[f]) && (b.empty() || b[f])) return true;
    return false;
}

// The plan may already hold other geosets' runs; first_ marks where this one's begin.
class GeosetRuns {
public:
    GeosetRuns(const MdxDocument& model, int32_t geoset, std::span<const anim::TrackTime> frames, DrawPlan& plan)
        : geoset_(geoset), frames_(frames), plan_(plan), first_(plan.runs.size()) {
        for (const anim::TrackTime& t : frames) geosetAlpha_.push_back(anim::geosetAlpha(model, static_cast<size_t>(geoset), t));
        layers_ = anim::geosetLayers(model, static_cast<size_t>(geoset));
        material_ = layers_.empty() ? -1 : static_cast<int32_t>(model.geosets[static_cast<size_t>(geoset)].materialId);
    }

    // Each layer's alpha in every frame, and whether it stays the same.
    void evaluateLayers() {
        for (const MaterialLayer& layer : layers_) {
            std::vector<float>& values = layerAlpha_.emplace_back();
            for (const anim::TrackTime& t : frames_) values.push_back(anim::layerAlpha(layer, t));
            // NaN differs from itself, so without the second test an alpha that is NaN throughout
            // would count as changing.
            const auto same = [&](float v) { return v == values.front() || (std::isnan(v) && std::isnan(values.front())); };
            constant_.push_back(std::all_of(values.begin(), values.end(), same));
        }
    }

    // One run of every layer, seen where the geoset and its most opaque layer show (visibility), or
    // in every frame.
    void whole(bool visibility) {
        LayerRun& run = add();
        // Without layers the value is 1, so the geoset's alpha alone decides. With layers it
        // starts at 0 and the maximum raises it.
        std::vector<float> opaque(frames_.size(), layers_.empty() ? 1.0f : 0.0f);
        for (size_t l = 0; l < layers_.size(); ++l) {
            run.layers.push_back(static_cast<int32_t>(l));
            run.alphas.push_back(constant_[l] && !frames_.empty() ? layerAlpha_[l].front() : 1.0f);
            for (size_t f = 0; f < frames_.size(); ++f) opaque[f] = std::max(opaque[f], layerAlpha_[l][f]);
        }
        if (visibility) plan_.shown.back() = shownWhere(geosetAlpha_, opaque);
    }

    // Runs of the layers that keep their alpha, broken by a run of its own for each layer whose alpha
    // changes; layers never seen are left out.
    void split() {
        if (layers_.empty()) {
            add();
            plan_.shown.back() = shownWhere(geosetAlpha_, std::vector<float>(frames_.size(), 1.0f));
        }
        // open says whether the last run can take another constant layer. Layers that are
        // constant, constant, changing, constant give runs {0, 1}, {2} and {3}: a changing layer
        // closes the run, which keeps the layer order.
        bool open = false;
        std::vector<float> opaque;  // of the open run, per frame
        for (size_t l = 0; l < layers_.size(); ++l) {
            const std::vector<float>& alpha = layerAlpha_[l];
            const bool constant = constant_[l];
            // Skipping leaves open as it is, so the constant layers on both sides of an unseen one
            // still share a run. The test for no frames must precede front().
            if (constant && (frames_.empty() || !alphaShows(alpha.front()))) continue;
            std::vector<uint8_t> shown = shownWhere(geosetAlpha_, alpha);
            // An empty list means seen in every frame, yet none_of is true for it, so emptiness is
            // tested first.
            if (!constant && !shown.empty() && std::none_of(shown.begin(), shown.end(), [](uint8_t s) { return s != 0; }))
                continue;
            if (!constant || !open) {
                add().animated = !constant;
                opaque.assign(frames_.size(), 0.0f);
            }
            open = constant;
            LayerRun& run = plan_.runs.back();
            run.layers.push_back(static_cast<int32_t>(l));
            run.alphas.push_back(constant ? alpha.front() : 1.0f);
            for (size_t f = 0; f < frames_.size(); ++f) opaque[f] = std::max(opaque[f], alpha[f]);
            // Worked out again after each layer, because a run shows wherever its most opaque
            // layer so far does.
            plan_.shown.back() = shownWhere(geosetAlpha_, opaque);
        }
    }

    void findOverlaps() {
        // Indices are stored relative to the geoset: with first_ 5, run 7 drawn over run 5 records
        // 0.
        for (size_t k = first_; k < plan_.runs.size(); ++k)
            for (size_t j = first_; j < k; ++j)
                if (seenTogether(plan_.shown[j], plan_.shown[k], frames_.size())) plan_.runs[k].drawnOver.push_back(j - first_);
    }

private:
    // The reference lasts only until the next add, which may move the runs.
    LayerRun& add() {
        LayerRun& run = plan_.runs.emplace_back();
        run.geoset = geoset_;
        run.material = material_;
        plan_.shown.emplace_back();
        return run;
    }

    int32_t geoset_;
    std::span<const anim::TrackTime> frames_;
    DrawPlan& plan_;
    size_t first_;
    std::span<const MaterialLayer> layers_;
    int32_t material_ = -1;
    std::vector<float> geosetAlpha_;
    std::vector<std::vector<float>> layerAlpha_;
    std::vector<uint8_t> constant_;
};

}  // namespace

DrawPlan planDraws(const MdxDocument& model, std::span<const int32_t> geosets, std::span<const anim::TrackTime> frames,
                   bool splitLayers, bool visibility) {
    DrawPlan plan;
    for (int32_t g : geosets) {
        GeosetRuns runs(model, g, frames, plan);
        runs.evaluateLayers();
        if (splitLayers && visibility)
            runs.split();
        else
            runs.whole(visibility);
        runs.findOverlaps();
    }
    return plan;
}

}  // namespace tess
