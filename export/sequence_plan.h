#pragma once
// The game-ready export's frame plan: which frames of which sequences go into the file, each
// sequence sampled at its own rate, and the summary of every thinning of it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "anim/track_value.h"
#include "export/game_ready_options.h"
#include "model/mdx_document.h"

namespace tess {

struct SequencePlan {
    int32_t index = -1;  // -1: the bind pose
    bool bindPose = false;
    int32_t start = 0, end = 0;
    int64_t wantedFrames = 1;  // at the chosen rate, before any budget
    int64_t frameCount = 1;
    GameReadySequenceFrames frames;
};

// The frames of each chosen sequence at framesPerSecond, one sequence after another; the bind pose
// when none is chosen. Sequences that end before they start are one frame of the bind pose, with a
// warning.
std::vector<SequencePlan> planSequences(const MdxDocument& model, const std::vector<int32_t>& chosen,
                                        double framesPerSecond, std::vector<Warning>& warnings);

// The sequences an export takes: those options.sequences names, every one when it names none. An
// index that names no sequence is given back.
std::optional<int32_t> chooseSequences(const MdxDocument& model, const GameReadyOptions& options, std::vector<int32_t>& chosen);

// planSequences at options.framesPerSecond, with the frame counts options.sequenceFrameCounts fixes.
std::vector<SequencePlan> planExportSequences(const MdxDocument& model, const std::vector<int32_t>& chosen,
                                              const GameReadyOptions& options, std::vector<Warning>& warnings);

std::vector<int64_t> frameCounts(const std::vector<SequencePlan>& plans);
int64_t totalFrames(const std::vector<SequencePlan>& plans);

// When each frame of the plans is sampled, one after another.
std::vector<anim::TrackTime> frameTimes(const MdxDocument& model, const std::vector<SequencePlan>& plans);

// Gives every plan its count (in plan order), the rate its frames really have and its first frame.
void setFrameCounts(std::vector<SequencePlan>& plans, std::span<const int64_t> counts, double framesPerSecond);

// "<total before> frames <reason>; thinned to <total now>: Walk 900 -> 300 frames (5 fps), ..." for
// the sequences whose count changed since `before`, the longest first (at most a few named). was:
// the total before, when sequences were left out since (else the sum of before).
std::string thinningSummary(const std::vector<SequencePlan>& plans, std::span<const int64_t> before,
                            const std::string& reason, int64_t was = -1);

}  // namespace tess
