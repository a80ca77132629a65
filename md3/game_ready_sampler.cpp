/*
 * Poses the plans' frames in order and fills each source's samples and hidden flags. Posing
 * depends on the cursors left by earlier frames, so walkFrames steps through all frames without
 * taking positions and snapshots the state at chosen ones; FrameSampler::start resumes from such a
 * snapshot, and each call of next then poses one frame. Both must step the state alike, or a
 * resumed sampler would differ from one that ran from the beginning.
 */
#include "md3/game_ready_sampler.h"

#include <algorithm>
#include <span>

namespace tess::md3 {
namespace {

// Takes no position: posing for it only steps the cursors.
class NoPositions final : public PositionSink {
public:
    bool wants(size_t) const override { return false; }
    void vertex(size_t, const D3DXMATRIX&, const float*, uint32_t) override {}
    void run(size_t, const D3DXMATRIX&, const float*, const float*, const float*, const uint32_t*, size_t) override {}
};

PoseSnapshot snapshotOf(const AnimationState& state, int64_t frame) {
    return {frame, state.sequenceStart, state.sequenceEnd, state.sequenceLength, state.animationTime, state.cursors};
}

}  // namespace

// starts must ascend, since next only moves forward; a start at or past the total frame count gets
// no snapshot. Frame numbers run on across plans, and a plan without frames is passed over.
std::vector<PoseSnapshot> walkFrames(const std::shared_ptr<const MdxDocument>& document,
                                     const std::vector<SequencePlan>& plans, GameReadyFrameHooks* hooks,
                                     std::span<const int64_t> starts) {
    AnimationState state(document);
    FastPoser poser(state);
    NoPositions none;
    std::vector<PoseSnapshot> snapshots;
    size_t next = 0;
    int64_t f = 0;
    for (const SequencePlan& plan : plans) {
        for (int64_t j = 0; j < plan.frameCount; ++j, ++f) {
            // Taken before the frame is selected or posed, so that FrameSampler::next can do both
            // itself. With two plans of 30 frames, start 40 is caught at j = 10 of the second.
            for (; next < starts.size() && starts[next] <= f; ++next) snapshots.push_back(snapshotOf(state, f));
            if (!plan.bindPose) {
                // Only a plan's first frame selects its sequence; later ones carry on from the
                // cursors.
                if (j == 0) state.selectSequence(plan.index);
                poser.posePositions(sampleTime(plan.start, plan.end, plan.frameCount, j), none);
            }
            if (hooks) hooks->framePosed(state, static_cast<size_t>(f), plan.bindPose);
        }
    }
    return snapshots;
}

FrameSampler::FrameSampler(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                           const DrawPlan& draws, bool normals, GameReadyFrameHooks* hooks, bool tellHooks)
    : state_(document), poser_(state_), plans_(plans), draws_(draws), normals_(normals), hooks_(hooks), tellHooks_(tellHooks) {
    // What is seen comes from the draw plan; the vertex colours posing gives are not looked at.
    // The bone matrices turn the normals (a vertex transform's too).
    poser_.setCaptureVertexMatrices(normals);
}

void FrameSampler::start(const PoseSnapshot& snapshot) {
    // The sequence's bounds are restored with the cursors because a start inside a plan never
    // reaches selectSequence in next.
    state_.sequenceStart = snapshot.sequenceStart;
    state_.sequenceEnd = snapshot.sequenceEnd;
    state_.sequenceLength = snapshot.sequenceLength;
    state_.animationTime = snapshot.animationTime;
    state_.cursors = snapshot.cursors;
    // posed_ stays the frame number over all plans, for the draw plan and hooks, while frame_ is
    // reduced to the one within its plan: 40 with two plans of 30 becomes frame 10 of plan 1.
    posed_ = static_cast<size_t>(snapshot.frame);
    plan_ = 0;
    frame_ = snapshot.frame;
    while (plan_ < plans_.size() && frame_ >= plans_[plan_].frameCount) frame_ -= plans_[plan_].frameCount, ++plan_;
}

void FrameSampler::next(SampleFigures& figures, std::vector<GeosetFrames>& sources) {
    while (plan_ < plans_.size() && frame_ >= plans_[plan_].frameCount) ++plan_, frame_ = 0;
    // Past the last frame nothing is touched: samples and hidden keep the previous frame's values.
    if (plan_ >= plans_.size()) return;
    const SequencePlan& plan = plans_[plan_];
    if (!plan.bindPose) {
        if (frame_ == 0) state_.selectSequence(plan.index);
        poser_.poseAtTime(sampleTime(plan.start, plan.end, plan.frameCount, frame_));
    }
    ++frame_;
    // The hooks hear of the frame before their transform for it is asked for.
    if (hooks_ && tellHooks_) hooks_->framePosed(state_, posed_, plan.bindPose);
    const D3DXMATRIX* moved = hooks_ ? hooks_->vertexTransform(posed_) : nullptr;
    const size_t frame = posed_++;
    Quantiser& drawn = figures.drawn[plan_];
    const GeosetFrames* previous = nullptr;
    for (size_t si = 0; si < sources.size(); ++si) {
        GeosetFrames& source = sources[si];
        // Kept from the first frame that hides the source on, cleared for each frame.
        std::fill(source.hidden.begin(), source.hidden.end(), 0);
        // Hidden flags belong to the run, so they are set before the shortcut below, which shares
        // only the samples.
        if (!draws_.seen(source.run, frame)) source.hidden.assign(source.vertexCount, 1);
        // Only neighbouring sources share samples. Copying also keeps the geoset's vertices from
        // being counted twice in figures.
        if (previous && previous->geoset == source.geoset) {
            source.samples = previous->samples;
            previous = &source;
            continue;
        }
        previous = &source;
        // The geoset is drawn when any of its runs is seen.
        bool seen = false;
        // The first source quantises for all its neighbours of the same geoset, so it looks ahead:
        // if only the third run is seen, the vertices still count as drawn.
        for (size_t r = si; r < sources.size() && sources[r].geoset == source.geoset && !seen; ++r)
            seen = draws_.seen(sources[r].run, frame);
        const Geoset& geoset = state_.document().geosets[static_cast<size_t>(source.geoset)];
        const std::vector<GeosetVertex>& posedVertices = state_.vertices[static_cast<size_t>(source.geoset)];
        const std::span<const D3DXMATRIX> matrices =
            plan.bindPose || !normals_ ? std::span<const D3DXMATRIX>{} : poser_.vertexMatrices(source.geoset);
        const bool haveMatrices = matrices.size() >= source.vertexCount;
        source.samples.resize(source.vertexCount);
        VertexSample* out = source.samples.data();
        for (size_t v = 0; v < source.vertexCount; ++v) {
            const GeosetVertex& bind = geoset.bindVertices[v];
            const GeosetVertex& posed = plan.bindPose ? bind : posedVertices[v];
            // Both quantisers clamp alike; the choice only decides whose figures record the reach,
            // so unseen vertices stay out of the plan's.
            Quantiser& quantise = seen && source.used[v] ? drawn : figures.hidden;
            if (moved) {
                movedSample(posed.position, bind.normal, haveMatrices ? &matrices[v] : nullptr, *moved, quantise, out[v]);
            } else {
                for (int k = 0; k < 3; ++k) out[v].xyz[k] = quantise(posed.position[k]);
                // Without normals the field is 0. In a bind pose matrices is empty, so the bind
                // normal is encoded unturned.
                out[v].normal = !normals_     ? uint16_t{0}
                                : haveMatrices ? turnedNormal(bind.normal, turns_.of(bind.vertexGroup, matrices[v]))
                                               : posedNormal(bind.normal, nullptr);
            }
        }
    }
}

}  // namespace tess::md3
