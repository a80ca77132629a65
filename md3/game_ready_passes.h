#pragma once
// The game-ready export's two passes over the frames, the survey (what the layout depends on) and
// the writing, each shared out among threads. Frames are independent once the cursors before them
// are known: with several threads an ordered walk of the cursors comes first (it also tells the
// hooks of every frame, in order), then every thread poses chunks of frames from its own state.
// One thread poses every frame in order itself; both give the same bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/draw_plan.h"
#include "export/frame_hooks.h"
#include "md3/game_ready_frames.h"
#include "export/sequence_plan.h"
#include "md3/game_ready_sampler.h"
#include "md3/game_ready_surfaces.h"
#include "md3/game_ready_writer.h"
#include "md3/positioned_output.h"

namespace tess::md3 {

struct FramePassOptions {
    const DrawPlan* draws = nullptr;  // where each source is seen; never null
    int threads = 0;  // 0: one per core; 1: every frame in order on the calling thread
    GameReadyFrameHooks* hooks = nullptr;
    // Called on the calling thread with the frames this pass has posed so far.
    std::function<void(int64_t posed)> progress;
};

// How the last survey shared out its frames, kept for the writing (same frames, same chunks).
struct FrameChunks {
    size_t workers = 1;
    std::vector<int64_t> starts;
    std::vector<PoseSnapshot> snapshots;  // one per chunk; empty with one worker
};

// Poses every frame once: how far positions reach (figures, whose scale is used) and which
// triangles and frames are hidden (each source's mixed and visibility, and hidden sized for the
// writing when anything is ever hidden). Returns whether the hooks moved any frame's vertices
// (then the positions depend on the scale beyond a factor).
bool surveyFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                  const FramePassOptions& options, std::vector<GeosetFrames>& sources, SampleFigures& figures,
                  FrameChunks& chunks);

// What surveyFrames finds of which vertices the frames hide (each source's mixed, visibility and
// hidden), without posing a vertex: that comes from the draw plan alone.
void surveyHiddenVertices(const std::vector<SequencePlan>& plans, const DrawPlan& draws, std::vector<GeosetFrames>& sources);

// How far one plan's drawn positions reach (figures.drawn[plan]), as surveyFrames finds it: its
// frames posed from the cursors that posing every frame before them leaves. The hooks must not move
// vertices; they are not told of the frames.
void surveyPlanReach(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                     const FramePassOptions& options, size_t plan, const std::vector<GeosetFrames>& sources,
                     SampleFigures& figures);

// Poses every frame again, with normals, and writes its records at their places (the head of the file
// is written first). figures gathers what the positions did at its scale.
void writeFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                 const FramePassOptions& options, const FrameChunks& chunks, const std::vector<GeosetFrames>& sources,
                 const std::vector<Surface>& surfaces, const GameReadyLayout& layout, const std::string& modelName,
                 const std::function<std::string(int64_t)>& frameName,
                 const std::function<Tag(int64_t, int64_t)>& frameTag, SampleFigures& figures, PositionedOutput& out);

}  // namespace tess::md3
