#pragma once
// Fitting the game-ready export to what the engine holds: the frames of each sequence within a
// limit (thinned, never below the minimum rate, whole sequences left out when even that does not
// fit), and the scale from what each sequence draws. Every change is said in one line.
#include <cstdint>
#include <string>
#include <vector>

#include "md3/game_ready.h"
#include "md3/game_ready_frames.h"
#include "md3/game_ready_plan.h"
#include "model/mdx_document.h"

namespace tess::md3 {

// Brings the plans' frames within limit, from what each wanted before any budget: the longest
// thinned first, none below options.minFramesPerSecond; when even those minimums pass the limit,
// the least needed sequences are left out (into report.leftOut, unless options.dropSequences is
// off). reason says what the frames would pass ("at 15 fps pass the frame budget of 1024"), holds
// what holds the limit ("the frame budget of 1024 holds"). Says what changed in report.adjustments
// (kind, and LeftOut for what was left out); false when nothing did.
bool fitPlanFrames(std::vector<SequencePlan>& plans, int64_t limit, const GameReadyOptions& options,
                   GameReadyAdjustment::Kind kind, const std::string& reason, const std::string& holds,
                   GameReadyReport& report);

// The scale from each plan's drawn figures at `scale` (a survey's): the largest, not above scale,
// at which the standing plan's drawn positions fit (every plan's with fitWholeModel or without a
// standing plan); the plans whose drawn positions pass the field at it are clamped.
struct ScaleFit {
    double scale = 1;
    std::vector<size_t> clamped;  // plans
};
ScaleFit fitScale(const MdxDocument& model, const std::vector<SequencePlan>& plans, const SampleFigures& figures,
                  double scale, bool fitWholeModel);

// The lines that say it: the whole model scaled down, or each clamped sequence and how far it reaches.
void sayScaleFit(const ScaleFit& fit, const std::vector<SequencePlan>& plans, const SampleFigures& figures, double scale,
                 GameReadyReport& report);

}  // namespace tess::md3
