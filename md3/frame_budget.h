#pragma once
// Fitting sequences into a frame budget: the longest sequences are sampled more sparsely first,
// none below its minimum (one frame, or a minimum rate), and when even the minimums pass the
// budget whole sequences are left out, the least needed first. Nothing here is particular to one
// output format.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess::md3 {

// Frame counts, one per sequence, each between 1 and its wanted count (a wanted count below 1
// counts as 1). When the wanted counts sum to at most budget they come back unchanged; otherwise
// every sequence is cut to a common cap (the largest that fits), and the frames the cap leaves
// over go one each to the longest of the cut sequences (by wanted count, the earlier on a tie). The
// sum passes budget only when there are more sequences than budget.
std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, int64_t budget);

// The same, no sequence below its minimum (at least 1, at most its wanted count): the sum passes
// budget only when the minimums do.
std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, std::span<const int64_t> minimum, int64_t budget);

// The frames that keep a sequence of this length (in milliseconds) at the rate: enough that its
// frames, spread from its start to its end, are at most 1 / rate seconds apart; 1 for a sequence
// shorter than one such interval; never more than wanted.
int64_t minimumFrames(double lengthMs, double framesPerSecond, int64_t wanted);

// How much a sequence is needed, by its name: the least needed are left out first (portrait,
// cinematic, decay, dissipate, birth, then the alternates, then what is none of these and does not
// begin with death, attack, walk or stand; those last, in that order).
int sequenceNeed(const std::string& name);

struct FrameFit {
    std::vector<int64_t> counts;  // per sequence; 0 for one left out
    std::vector<size_t> leftOut;  // in the order they were left out
};

// fitFrameBudget with the minimums, after leaving out whole sequences while the minimums of those
// kept pass the budget: the least needed first (need, lower first; on a tie the one wanting more
// frames, then the later one), never the last one (which is then thinned below its minimum).
// need empty: nothing is left out.
FrameFit fitFrames(std::span<const int64_t> wanted, std::span<const int64_t> minimum, std::span<const int> need,
                   int64_t budget);

}  // namespace tess::md3
