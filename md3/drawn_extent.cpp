/*
 * Poses a model at one time and gathers the vertices that show into a bounding box. The
 * constructor marks, per geoset, the vertices that triangles use; DrawnPoser::at asks the draw
 * plan which geosets show, then the poser feeds their positions to ExtentSink, which adds the
 * marked ones. The bind pose passes its stored positions through the same two filters. The
 * animation state lives on between calls, so the order of the requested times decides whether its
 * sequence is selected again.
 */
#include "md3/drawn_extent.h"

#include <algorithm>
#include <cmath>

#include "anim/drawn_alpha.h"
#include "math/d3dx_math.h"
#include "md3/draw_plan.h"
#include "md3/tag_names.h"

namespace tess {
namespace {

// The positions posing computes, of the vertices that are drawn.
class ExtentSink final : public PositionSink {
public:
    ExtentSink(const std::vector<uint8_t>& wanted, const std::vector<std::vector<uint8_t>>& used, DrawnExtent& extent)
        : wanted_(wanted), used_(used), extent_(extent) {}
    bool wants(size_t geoset) const override { return wanted_[geoset] != 0; }
    void vertex(size_t geoset, const D3DXMATRIX& m, const float bind[3], uint32_t index) override {
        if (!used_[geoset][index]) return;
        float p[3];
        transformPoint(m, bind, p);
        extent_.add(p);
    }
    void run(size_t geoset, const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs, const uint32_t* index,
             size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            const float bind[3] = {xs[i], ys[i], zs[i]};
            vertex(geoset, m, bind, index[i]);
        }
    }

private:
    const std::vector<uint8_t>& wanted_;
    const std::vector<std::vector<uint8_t>>& used_;
    DrawnExtent& extent_;
};

}  // namespace

// One bad coordinate drops the whole point, so no NaN or infinity reaches the box. The first point
// sets both ends: (5, 5, 40) gives min z 40, where the zero default would have stretched the box
// to the origin.
void DrawnExtent::add(const float p[3]) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    for (int k = 0; k < 3; ++k) {
        min[k] = empty ? p[k] : std::min(min[k], p[k]);
        max[k] = empty ? p[k] : std::max(max[k], p[k]);
    }
    empty = false;
}

void DrawnExtent::add(const DrawnExtent& other) {
    if (other.empty) return;
    add(other.min);
    add(other.max);
}

DrawnPoser::DrawnPoser(const std::shared_ptr<const MdxDocument>& document, std::vector<uint8_t> geosetSelected)
    : document_(document), selected_(std::move(geosetSelected)), state_(document), poser_(state_) {
    for (const Geoset& g : document->geosets) {
        std::vector<uint8_t>& used = used_.emplace_back(g.bindVertices.size(), 0);
        // An incomplete last triangle is ignored: with 8 indices t takes 0 and 3, since 6 + 3
        // exceeds 8.
        for (size_t t = 0; t + 3 <= g.indices.size(); t += 3) {
            const uint16_t c[3] = {g.indices[t], g.indices[t + 1], g.indices[t + 2]};
            // One corner out of range discards the triangle, so it marks none of its corners.
            if (c[0] >= used.size() || c[1] >= used.size() || c[2] >= used.size()) continue;
            for (uint16_t v : c) used[v] = 1;
        }
    }
}

DrawnPoser::~DrawnPoser() = default;

DrawnExtent DrawnPoser::at(int32_t sequence, int32_t timeMs) {
    const MdxDocument& model = *document_;
    anim::TrackTime when = anim::sequenceTime(model, sequence, timeMs);
    // Replaced before the draw plan is made, so that visibility and positions are both taken at
    // the bind pose.
    if (!when.bindPose && (timeMs < when.sequenceStart || timeMs > when.sequenceEnd)) when = anim::sequenceTime(model, -1, 0);
    // Which geosets show: any run of their material seen at that time.
    std::vector<int32_t> geosets;
    for (size_t g = 0; g < model.geosets.size(); ++g)
        if (selected_.empty() || (g < selected_.size() && selected_[g])) geosets.push_back(static_cast<int32_t>(g));
    const DrawPlan draws = planDraws(model, geosets, std::span(&when, 1), true, true);
    std::vector<uint8_t> wanted(model.geosets.size(), 0);
    for (size_t r = 0; r < draws.runs.size(); ++r)
        if (draws.seen(r, 0)) wanted[static_cast<size_t>(draws.runs[r].geoset)] = 1;

    DrawnExtent extent;
    ExtentSink sink(wanted, used_, extent);
    if (!when.bindPose) {
        // Later times go on from the last pose; after 200, asking for 150 selects the sequence
        // afresh.
        if (sequence != posedSequence_ || timeMs < posedTime_) state_.selectSequence(sequence);
        posedSequence_ = sequence, posedTime_ = timeMs;
        if (poser_.posePositions(timeMs, sink)) return extent;
    }
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        if (!wanted[g]) continue;
        const std::vector<GeosetVertex>& vertices = model.geosets[g].bindVertices;
        for (size_t v = 0; v < vertices.size(); ++v)
            if (used_[g][v]) extent.add(vertices[v].position);
    }
    return extent;
}

int32_t standingSequence(const MdxDocument& model) {
    std::vector<std::string> keys;
    for (const Sequence& s : model.sequences) keys.push_back(attachmentKey(s.name));
    // Each exact key is tried over the whole list in turn, so "stand" at index 3 wins over "stand
    // 1" at index 0.
    for (const char* exact : {"stand", "stand 1"})
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == exact) return static_cast<int32_t>(i);
    // The space in the prefix keeps out longer words such as "standing".
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].starts_with("stand ")) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace tess
