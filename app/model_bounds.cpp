/*
 * Builds an axis-aligned box around a model by sending positions to one sink: first the stored
 * bind vertices, then those FastPoser computes at sampled times of each sequence. The poser reads
 * the AnimationState that selectSequence sets up, so a sequence has to be selected before its
 * times are posed.
 */
#include "app/model_bounds.h"

#include <algorithm>
#include <cmath>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "math/d3dx_math.h"

namespace tess {

namespace {

// Grows the bounds by every wanted position the poser computes.
class BoundsSink final : public PositionSink {
public:
    explicit BoundsSink(ModelBounds& bounds) : bounds_(bounds) {}
    bool wants(size_t) const override { return true; }
    void vertex(size_t, const D3DXMATRIX& m, const float bind[3], uint32_t) override { add(m, bind); }
    void run(size_t, const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs, const uint32_t*,
             size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            const float p[3] = {xs[i], ys[i], zs[i]};
            add(m, p);
        }
    }
    void add(const D3DXMATRIX& m, const float bind[3]) {
        float p[3];
        transformPoint(m, bind, p);
        addPoint(p);
    }
    void addPoint(const float p[3]) {
        // One NaN or infinite coordinate would spoil the centre and the radius, so the whole point
        // is dropped.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
        // The first point sets both corners; growing from the initial zeros would pull the origin
        // into the box.
        if (bounds_.empty) {
            bounds_.min = bounds_.max = {p[0], p[1], p[2]};
            bounds_.empty = false;
            return;
        }
        bounds_.min = {std::min(bounds_.min.x, p[0]), std::min(bounds_.min.y, p[1]), std::min(bounds_.min.z, p[2])};
        bounds_.max = {std::max(bounds_.max.x, p[0]), std::max(bounds_.max.y, p[1]), std::max(bounds_.max.z, p[2])};
    }

private:
    ModelBounds& bounds_;
};

}  // namespace

D3DXVECTOR3 ModelBounds::centre() const {
    return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
}

float ModelBounds::radius() const {
    if (empty) return 0;
    // Doubles keep the squares in range: a side of 1e20 squares to 1e40, beyond what a float
    // holds.
    const double dx = double{max.x} - min.x, dy = double{max.y} - min.y, dz = double{max.z} - min.z;
    return static_cast<float>(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

ModelBounds modelBounds(const std::shared_ptr<const MdxDocument>& document) {
    ModelBounds bounds;
    BoundsSink sink(bounds);
    for (const Geoset& geoset : document->geosets)
        for (const GeosetVertex& v : geoset.bindVertices) sink.addPoint(v.position);

    AnimationState state(document);
    FastPoser poser(state);
    for (size_t s = 0; s < document->sequences.size(); ++s) {
        state.selectSequence(static_cast<int32_t>(s));
        const int64_t start = state.sequenceStart, end = state.sequenceEnd;
        if (end < start) continue;
        for (int i = 0; i < kBoundsSamplesPerSequence; ++i) {
            // With start 1000 and end 2500 the times are 1000, 1100 and so on to 2500 at i = 15.
            // The 64-bit product cannot overflow; a sequence shorter than 15 units repeats some
            // times.
            const int64_t t = start + (end - start) * i / (kBoundsSamplesPerSequence - 1);
            poser.posePositions(static_cast<int32_t>(t), sink);
        }
    }
    return bounds;
}

}  // namespace tess
