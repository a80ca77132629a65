/*
 * Turns the chosen sequences into an ordered list of plans, each with its time interval, frame
 * count and place in the output. Choosing must come first, since planning indexes the model's
 * sequences without checking. Planning derives the frame counts from the rate, fixed counts may
 * then override them, and setFrameCounts recomputes first frames and rates together whenever
 * counts change. The times, totals and thinning message are read from the finished plans.
 */
#include "export/sequence_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "anim/drawn_alpha.h"
#include "io/number_text.h"
#include "export/frame_times.h"

namespace tess {
namespace {

std::string rate(double fps) { return generalText(fps, 3); }

}  // namespace

std::vector<SequencePlan> planSequences(const MdxDocument& model, const std::vector<int32_t>& chosen,
                                        double framesPerSecond, std::vector<Warning>& warnings) {
    std::vector<SequencePlan> plans;
    if (chosen.empty()) {
        SequencePlan& plan = plans.emplace_back();
        plan.bindPose = true;
        plan.frames.name = "bind pose";
    }
    for (int32_t s : chosen) {
        const Sequence& sequence = model.sequences[static_cast<size_t>(s)];
        SequencePlan& plan = plans.emplace_back();
        plan.index = s;
        plan.frames.sequenceIndex = s;
        plan.frames.name = sequence.name;
        plan.frames.looping = sequence.nonLooping == 0;
        plan.start = sequence.start;
        plan.end = sequence.end;
        if (sequence.end < sequence.start) {
            // Posing ignores every time of such an interval; its one frame is the bind pose.
            plan.bindPose = true;
            Warning& w = warnings.emplace_back(WarningCode::GameReady,
                                               "Sequence \"" + sequence.name + "\" ends before it starts; its one frame shows the bind pose.");
            w.sequence = s;
        } else {
            // The count is truncated: 0 to 1050 ms at 15 fps gives 15.75, so 15 frames. An
            // interval shorter than one frame, even of zero length, still gets one.
            const double exact = exactFrameCount(sequence.start, sequence.end, framesPerSecond);
            // At most 2^32 x the rate / 1000: far inside int64 for any rate the options allow.
            plan.wantedFrames = exact >= 1 ? static_cast<int64_t>(exact) : 1;
        }
    }
    // The counts start as wanted; passing them back through setFrameCounts fills in the first
    // frames and the resulting rates.
    for (SequencePlan& plan : plans) plan.frameCount = plan.wantedFrames;
    setFrameCounts(plans, frameCounts(plans), framesPerSecond);
    return plans;
}

// Returns the first index that the model does not have, leaving chosen filled; no value means the
// indices are valid. A model without sequences leaves chosen empty, which planSequences turns into
// a bind pose.
std::optional<int32_t> chooseSequences(const MdxDocument& model, const GameReadyOptions& options, std::vector<int32_t>& chosen) {
    chosen = options.sequences;
    if (chosen.empty())
        for (size_t s = 0; s < model.sequences.size(); ++s) chosen.push_back(static_cast<int32_t>(s));
    for (int32_t s : chosen)
        if (s < 0 || static_cast<size_t>(s) >= model.sequences.size()) return s;
    return std::nullopt;
}

std::vector<SequencePlan> planExportSequences(const MdxDocument& model, const std::vector<int32_t>& chosen,
                                              const GameReadyOptions& options, std::vector<Warning>& warnings) {
    const double fps = options.framesPerSecond;
    std::vector<SequencePlan> plans = planSequences(model, chosen, fps, warnings);
    // Fixed counts pair with options.sequences by position, so they are ignored when that list is
    // empty and the whole model is taken.
    if (!options.sequenceFrameCounts.empty() && !options.sequences.empty()) {
        std::vector<int64_t> fixed = frameCounts(plans);
        for (size_t c = 0; c < fixed.size() && c < options.sequenceFrameCounts.size(); ++c)
            if (options.sequenceFrameCounts[c] > 0) fixed[c] = options.sequenceFrameCounts[c];
        setFrameCounts(plans, fixed, fps);
    }
    return plans;
}

std::vector<int64_t> frameCounts(const std::vector<SequencePlan>& plans) {
    std::vector<int64_t> counts;
    for (const SequencePlan& plan : plans) counts.push_back(plan.frameCount);
    return counts;
}

int64_t totalFrames(const std::vector<SequencePlan>& plans) {
    int64_t total = 0;
    for (const SequencePlan& plan : plans) total += plan.frameCount;
    return total;
}

// Gives one time per frame, in the order walkFrames visits them and from the same sampleTime, so
// entry f belongs to output frame f.
std::vector<anim::TrackTime> frameTimes(const MdxDocument& model, const std::vector<SequencePlan>& plans) {
    std::vector<anim::TrackTime> times;
    for (const SequencePlan& plan : plans)
        for (int64_t j = 0; j < plan.frameCount; ++j)
            times.push_back(plan.bindPose ? anim::sequenceTime(model, -1, 0)
                                          : anim::sequenceTime(model, plan.index,
                                                               sampleTime(plan.start, plan.end, plan.frameCount, j)));
    return times;
}

void setFrameCounts(std::vector<SequencePlan>& plans, std::span<const int64_t> counts, double framesPerSecond) {
    int64_t first = 0;
    for (size_t i = 0; i < plans.size() && i < counts.size(); ++i) {
        SequencePlan& plan = plans[i];
        plan.frameCount = plan.bindPose ? 1 : std::max<int64_t>(counts[i], 1);
        plan.frames.framesPerSecond = framesPerSecond;
        // The last frame samples the interval's end, so n frames span n - 1 steps: 15 frames over
        // 1050 ms play at 14 x 1000 / 1050 = 13.333 fps, not the requested 15. A single frame has
        // no step and keeps the requested rate.
        if (plan.frameCount >= 2)
            plan.frames.framesPerSecond = static_cast<double>(plan.frameCount - 1) * 1000.0 /
                                          (static_cast<double>(plan.end) - plan.start);
        // The running total stays 64-bit, so a huge one saturates at the int32 limit here instead
        // of wrapping to a negative frame number.
        plan.frames.firstFrame = static_cast<int32_t>(std::min<int64_t>(first, std::numeric_limits<int32_t>::max()));
        plan.frames.frameCount = static_cast<int32_t>(std::min<int64_t>(plan.frameCount, std::numeric_limits<int32_t>::max()));
        first += plan.frameCount;
    }
}

std::string thinningSummary(const std::vector<SequencePlan>& plans, std::span<const int64_t> before,
                            const std::string& reason, int64_t was) {
    // A negative starting total means the caller gives none, so the counts in before are summed.
    if (was < 0) {
        was = 0;
        for (int64_t n : before) was += n;
    }
    std::vector<size_t> changed;
    for (size_t i = 0; i < plans.size() && i < before.size(); ++i)
        if (plans[i].frameCount != before[i]) changed.push_back(i);
    // Ordered by the count before thinning; the stable sort keeps equal counts in plan order.
    std::stable_sort(changed.begin(), changed.end(), [&](size_t a, size_t b) { return before[a] > before[b]; });
    std::string out = std::to_string(was) + " frames " + reason + "; thinned to " + std::to_string(totalFrames(plans)) +
                      ", the longest sequences first:";
    constexpr size_t kNamed = 4;
    for (size_t k = 0; k < changed.size() && k < kNamed; ++k) {
        const SequencePlan& p = plans[changed[k]];
        out += std::string(k ? ", " : " ") + "\"" + p.frames.name + "\" " + std::to_string(before[changed[k]]) + " -> " +
               std::to_string(p.frameCount) + " (" + rate(p.frames.framesPerSecond) + " fps)";
    }
    if (changed.size() > kNamed) out += " and " + std::to_string(changed.size() - kNamed) + " more";
    return out + ".";
}

}  // namespace tess
