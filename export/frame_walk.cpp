/*
 * Replays an export's frames through one animation state without producing vertices, so that only
 * the state and its key cursors move. The poser is handed a sink that wants nothing, the hooks see
 * the state after each frame, and copies of the state are taken just before the requested frames.
 */
#include "export/frame_walk.h"

#include "anim/fast_pose.h"
#include "export/frame_times.h"

namespace tess {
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
            // Copied before the sequence is selected, so at a sequence's first frame the copy
            // still holds the earlier interval, and whoever resumes there must select the
            // sequence. Starts past the last frame get no copy.
            for (; next < starts.size() && starts[next] <= f; ++next) snapshots.push_back(snapshotOf(state, f));
            if (!plan.bindPose) {
                if (j == 0) state.selectSequence(plan.index);
                poser.posePositions(sampleTime(plan.start, plan.end, plan.frameCount, j), none);
            }
            if (hooks) hooks->framePosed(state, static_cast<size_t>(f), plan.bindPose);
        }
    }
    return snapshots;
}

}  // namespace tess
