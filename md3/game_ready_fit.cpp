/*
 * Decides how a model is cut down to fit, and words each decision for the report. One half works
 * on frame counts: it thins or drops sequence plans until a limit is met and rewrites the plan
 * list in place. The other half works on scale: it picks a scale from the extents surveyed for
 * each plan and changes nothing itself, leaving the caller to apply the result and have it
 * described. Survey figures are matched to plans by index, so they hold only for the plan list
 * they were taken from.
 */
#include "md3/game_ready_fit.h"

#include <algorithm>

#include "io/number_text.h"
#include "md3/drawn_extent.h"
#include "md3/frame_budget.h"

namespace tess::md3 {
namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// "\"A\", \"B\" and 3 more".
std::string names(const std::vector<std::string>& list, size_t named = 4) {
    // With five names the text reads "A, B, C, D and 1 more"; the plain " and " before the last
    // name appears only when the whole list is shown.
    std::string out;
    for (size_t i = 0; i < list.size() && i < named; ++i)
        out += (i == 0 ? "" : i + 1 == list.size() && list.size() <= named ? " and " : ", ") + list[i];
    if (list.size() > named) out += " and " + std::to_string(list.size() - named) + " more";
    return out;
}

double reach(const Quantiser& q) { return std::max(q.maxPositive, q.maxNegative); }

}  // namespace

// Returns true only when the plans changed, which tells the caller to find the surfaces and
// extents again. The reason and holds texts are spliced into sentences: holds must read on after
// "more than".
bool fitPlanFrames(std::vector<SequencePlan>& plans, int64_t limit, const GameReadyOptions& options,
                   GameReadyAdjustment::Kind kind, const std::string& reason, const std::string& holds,
                   GameReadyReport& report) {
    const std::vector<int64_t> before = frameCounts(plans);
    if (totalFrames(plans) <= limit) return false;
    std::vector<int64_t> wanted, minimum;
    std::vector<int> need;
    for (const SequencePlan& p : plans) {
        wanted.push_back(p.wantedFrames);
        // A bind pose needs just one frame, whatever the lowest frame rate asks for.
        minimum.push_back(p.bindPose ? 1
                                     : minimumFrames(static_cast<double>(p.end) - p.start, options.minFramesPerSecond,
                                                     p.wantedFrames));
        // The list stays empty unless sequences may be dropped; otherwise it runs parallel to the
        // plans.
        if (options.dropSequences) need.push_back(sequenceNeed(p.frames.name));
    }
    const FrameFit fit = fitFrames(wanted, minimum, need, limit);
    // Thinning never adds frames back: a plan keeps at most what it had.
    std::vector<int64_t> counts = fit.counts;
    // The fit starts from the wanted counts, not the present ones. A plan that wanted 100 and was
    // already thinned to 40 stays at 40 even if this limit would allow it 50.
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = std::min(counts[i], before[i]);
    // Still over the limit, but nothing can be lowered; returning true here would make the caller
    // repeat its round for nothing.
    if (counts == before) return false;

    if (!fit.leftOut.empty()) {
        int64_t needed = 0;
        for (int64_t m : minimum) needed += m;
        std::vector<std::string> list;
        // These indices refer to the list as it was passed in, so this must run before the plans
        // are replaced below. A first frame of -1 marks a sequence with no place in the file, and
        // its count is what it wanted before any thinning.
        for (size_t i : fit.leftOut) {
            GameReadySequenceFrames gone = plans[i].frames;
            gone.firstFrame = -1;
            gone.frameCount = static_cast<int32_t>(std::min<int64_t>(plans[i].wantedFrames, INT32_MAX));
            list.push_back(quoted(gone.name) + " (" + std::to_string(minimum[i]) + ")");
            report.leftOut.push_back(std::move(gone));
        }
        report.adjustments.push_back({GameReadyAdjustment::Kind::LeftOut,
                                      "At " + trimmedText(options.minFramesPerSecond, 3) + " fps or more the " +
                                          std::to_string(plans.size()) + " sequences need " + std::to_string(needed) +
                                          " frames, more than " + holds + "; left out, the least needed first: " +
                                          names(list) + "."});
    }
    // Counts the dropped sequences too, since the summary states what the model had before this
    // call.
    int64_t total = 0;
    for (int64_t n : before) total += n;
    std::vector<SequencePlan> kept;
    std::vector<int64_t> keptBefore, keptCounts;
    // A count of zero drops the plan; the two count lists stay parallel to the kept plans.
    for (size_t i = 0; i < plans.size(); ++i)
        if (counts[i] > 0) kept.push_back(plans[i]), keptBefore.push_back(before[i]), keptCounts.push_back(counts[i]);
    plans = std::move(kept);
    setFrameCounts(plans, keptCounts, options.framesPerSecond);
    // When sequences were dropped but the rest kept their counts, the left-out message alone is
    // enough.
    if (keptCounts != keptBefore) report.adjustments.push_back({kind, thinningSummary(plans, keptBefore, reason, total)});
    return true;
}

// Never raises the scale. With scale 1, a standing sequence that fits up to 0.8 and another up to
// 0.5, the result is 0.8 with the other listed as clamped; fitting the whole model gives 0.5 and
// an empty list.
ScaleFit fitScale(const MdxDocument& model, const std::vector<SequencePlan>& plans, const SampleFigures& figures,
                  double scale, bool fitWholeModel) {
    ScaleFit fit{scale, {}};
    const int32_t standing = standingSequence(model);
    size_t stand = plans.size();
    for (size_t i = 0; i < plans.size() && stand == plans.size(); ++i)
        if (!plans[i].bindPose && plans[i].index == standing) stand = i;
    const auto largest = [&](size_t i) {
        return largestUnclampedScale(figures.drawn[i].maxPositive, figures.drawn[i].maxNegative);
    };
    const auto lower = [&](double s) {
        // A largest scale of zero or less sets no limit.
        if (s > 0) fit.scale = std::min(fit.scale, s);
    };
    // Without a standing sequence among the plans, every plan counts.
    if (fitWholeModel || stand == plans.size()) {
        for (size_t i = 0; i < plans.size(); ++i) lower(largest(i));
    } else {
        lower(largest(stand));
        // Runs after the scale is settled, so the standing sequence can't be listed itself.
        for (size_t i = 0; i < plans.size(); ++i)
            if (const double s = largest(i); s > 0 && s < fit.scale) fit.clamped.push_back(i);
    }
    return fit;
}

void sayScaleFit(const ScaleFit& fit, const std::vector<SequencePlan>& plans, const SampleFigures& figures, double scale,
                 GameReadyReport& report) {
    using Kind = GameReadyAdjustment::Kind;
    if (fit.scale < scale) {
        // Clamped sequences are skipped because their reach did not set the new scale.
        double farthest = 0;
        for (size_t i = 0; i < plans.size(); ++i)
            if (std::find(fit.clamped.begin(), fit.clamped.end(), i) == fit.clamped.end())
                farthest = std::max(farthest, reach(figures.drawn[i]));
        report.adjustments.push_back({Kind::Scale, "Positions reach " + generalText(farthest * scale, 4) +
                                                       " units from the origin at scale " + generalText(scale, 4) +
                                                       ", beyond the 512 an MD3 holds; the whole model was scaled by " +
                                                       generalText(fit.scale, 4) + " instead."});
    }
    if (fit.clamped.empty()) return;
    std::vector<std::string> list;
    // Ends as the scale at which none of the listed sequences would be clamped.
    double smallest = fit.scale;
    for (size_t i : fit.clamped) {
        list.push_back(quoted(plans[i].frames.name) + " reaches " + generalText(reach(figures.drawn[i]) * fit.scale, 4) +
                       " units");
        smallest = std::min(smallest, largestUnclampedScale(figures.drawn[i].maxPositive, figures.drawn[i].maxNegative));
    }
    report.adjustments.push_back(
        {Kind::Clamped, "At scale " + generalText(fit.scale, 4) + ", " + names(list) + ", beyond the 512 an MD3 holds: " +
                            (list.size() == 1 ? "its" : "their") +
                            " positions beyond were clamped rather than the whole model scaled down to " +
                            generalText(smallest, 4) + " for " + (list.size() == 1 ? "that sequence" : "those sequences") +
                            " alone."});
}

}  // namespace tess::md3
