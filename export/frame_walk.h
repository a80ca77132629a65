#pragma once
// The walk over an export's frames in file order: each sequence selected at its first frame, each
// frame posed at its sample time, so that the key cursors step exactly as posing the frames in order
// steps them. Every export and every pass over its frames shares it, so that each sees the same poses.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "anim/animation_state.h"
#include "export/frame_hooks.h"
#include "export/sequence_plan.h"
#include "model/mdx_document.h"

namespace tess {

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

}  // namespace tess
