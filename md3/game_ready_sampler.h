#pragma once
// Posing the game-ready export's frames one at a time, in file order, into each exported geoset's
// frame buffers: quantised positions, normals turned by the bones, and the vertices the geoset
// animation hides. Every pass over the frames (the survey, the writing) poses a state of its own,
// from the start or from a snapshot of the cursors that an ordered walk took (walkFrames), so each
// sees the same poses.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "md3/draw_plan.h"
#include "md3/frame_hooks.h"
#include "md3/game_ready_frames.h"
#include "md3/game_ready_plan.h"

namespace tess::md3 {

// What a pose depends on besides its time: the selected interval and every key cursor, as posing
// the frames before `frame` in order left them. Poses step cursors at most one key per evaluation,
// so a frame's pose can depend on every earlier frame of its sequence.
struct PoseSnapshot {
    int64_t frame = 0;
    int32_t sequenceStart = 0, sequenceEnd = 0, sequenceLength = 0, animationTime = 0;
    std::vector<NodeCursors> cursors;
};

// Steps the cursors through every frame in file order, exactly as posing them would, without posing
// any vertex; tells the hooks (may be null) of every frame; returns the state before each frame of
// `starts` (ascending).
std::vector<PoseSnapshot> walkFrames(const std::shared_ptr<const MdxDocument>& document,
                                     const std::vector<SequencePlan>& plans, GameReadyFrameHooks* hooks,
                                     std::span<const int64_t> starts);

class FrameSampler {
public:
    // draws: where each source is seen. normals: also turn the normals (the survey needs positions
    // and visibility only). hooks (may be null) may move each frame's vertices; with tellHooks they
    // are also told of every frame as it is posed (the sampler must then start at frame 0 and pose
    // every frame in turn).
    FrameSampler(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                 const DrawPlan& draws, bool normals, GameReadyFrameHooks* hooks, bool tellHooks);

    // The next frame posed is snapshot.frame, from the cursors the snapshot holds.
    void start(const PoseSnapshot& snapshot);

    // Poses the next frame (the first call frame 0, then 1, 2, ...) into every source's samples
    // and hidden list (empty until a frame hides the source), quantising with figures (drawn per
    // plan, the rest apart). Sources of one geoset follow each other; it is posed once for them.
    void next(SampleFigures& figures, std::vector<GeosetFrames>& sources);

private:
    AnimationState state_;
    FastPoser poser_;
    const std::vector<SequencePlan>& plans_;
    const DrawPlan& draws_;
    bool normals_;
    GameReadyFrameHooks* hooks_;
    bool tellHooks_;
    size_t posed_ = 0;  // frames posed so far, over every plan
    size_t plan_ = 0;
    int64_t frame_ = 0;  // within plans_[plan_]
    NormalTurns turns_;
};

}  // namespace tess::md3
