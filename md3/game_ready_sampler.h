#pragma once
// Posing the game-ready export's frames one at a time, in file order, into each exported geoset's
// frame buffers: quantised positions, normals turned by the bones, and the vertices the geoset
// animation hides. Every pass over the frames (the survey, the writing) poses a state of its own
// from the start, so each sees the same poses.
#include <cstddef>
#include <memory>
#include <vector>

#include "anim/animation_state.h"
#include "anim/fast_pose.h"
#include "md3/frame_hooks.h"
#include "md3/game_ready_frames.h"
#include "md3/game_ready_plan.h"

namespace tess::md3 {

class FrameSampler {
public:
    // normals: also turn the normals (the survey needs positions and visibility only).
    // hooks (may be null) are told of every frame as it is posed and may move its vertices.
    FrameSampler(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                 bool bakeVisibility, bool normals, GameReadyFrameHooks* hooks);

    // Poses the next frame (the first call frame 0, then 1, 2, ...) into every source's samples
    // and hidden list (empty until a frame hides one of its vertices).
    void next(Quantiser& quantise, std::vector<GeosetFrames>& sources);

private:
    AnimationState state_;
    FastPoser poser_;
    const std::vector<SequencePlan>& plans_;
    bool bakeVisibility_;
    bool normals_;
    GameReadyFrameHooks* hooks_;
    size_t posed_ = 0;  // frames posed so far, over every plan
    size_t plan_ = 0;
    int64_t frame_ = 0;  // within plans_[plan_]
};

}  // namespace tess::md3
