/*
 * Divides a total number of frames among sequences in two stages. fitFrames first drops whole
 * sequences until the floors of the rest fit, then passes the survivors to fitFrameBudget, which
 * searches for a common cap and hands out the remainder, and finally maps the counts back to the
 * original indices. minimumFrames and sequenceNeed each work on one sequence, giving a floor and a
 * rank of the kind fitFrames takes. Nothing is kept between calls.
 */
#include "md3/frame_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "md3/tag_names.h"

namespace tess::md3 {
namespace {

// The floor wins over the cap, so the sum never falls as cap grows; the binary search in
// fitFrameBudget depends on that.
int64_t cappedSum(std::span<const int64_t> wanted, std::span<const int64_t> minimum, int64_t cap) {
    int64_t sum = 0;
    for (size_t i = 0; i < wanted.size(); ++i) sum += std::max(minimum[i], std::min(wanted[i], cap));
    return sum;
}

// Matches whole space-separated words only: "birth" is found in "stand birth" but not in
// "rebirth", where the search moves on.
bool hasWord(const std::string& key, std::string_view word) {
    for (size_t at = key.find(word); at != std::string::npos; at = key.find(word, at + 1)) {
        const bool starts = at == 0 || key[at - 1] == ' ';
        const size_t end = at + word.size();
        if (starts && (end == key.size() || key[end] == ' ')) return true;
    }
    return false;
}

}  // namespace

std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, int64_t budget) {
    return fitFrameBudget(wanted, std::vector<int64_t>(wanted.size(), 1), budget);
}

std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, std::span<const int64_t> minimum, int64_t budget) {
    std::vector<int64_t> counts(wanted.begin(), wanted.end()), floor(wanted.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i] = std::max<int64_t>(counts[i], 1);
        floor[i] = std::clamp<int64_t>(i < minimum.size() ? minimum[i] : 1, 1, counts[i]);
    }
    // Counts are at most 2^32 x fps / 1000 each, so sums of a few thousand sequences cannot wrap.
    if (cappedSum(counts, floor, std::numeric_limits<int64_t>::max()) <= budget || counts.empty()) return counts;
    // The largest cap whose capped sum fits; 1 when even that does not.
    int64_t lo = 1, hi = *std::max_element(counts.begin(), counts.end());
    // mid rounds up so that lo = mid always advances; rounding down would loop forever once hi is
    // lo + 1.
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (cappedSum(counts, floor, mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t cap = lo;
    // A sequence whose floor is above the cap already exceeds it, so it gets no share of the
    // remainder.
    std::vector<size_t> cut;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > cap && floor[i] <= cap) cut.push_back(i);
    std::stable_sort(cut.begin(), cut.end(), [&](size_t a, size_t b) { return counts[a] > counts[b]; });
    // Must be taken before counts is overwritten. Wanted 10, 6, 3 with floors of 1 and budget 14
    // give cap 5 (sum 13), so left is 1 and the result is 6, 5, 3. It is negative when even the
    // floors do not fit, and nothing is added.
    int64_t left = budget - cappedSum(counts, floor, cap);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = std::max(floor[i], std::min(counts[i], cap));
    for (size_t i = 0; i < cut.size() && left > 0; ++i, --left) ++counts[cut[i]];
    return counts;
}

int64_t minimumFrames(double lengthMs, double framesPerSecond, int64_t wanted) {
    wanted = std::max<int64_t>(wanted, 1);
    // Written as negations so that NaN also returns 1.
    if (!(framesPerSecond > 0) || !(lengthMs * framesPerSecond >= 1000.0)) return 1;
    // Intervals of at most 1 / rate: ceil(length x rate), with room for the rounding of an exact fit.
    const double intervals = std::ceil(lengthMs * framesPerSecond / 1000.0 - 1e-9);
    // Compared as doubles before the cast, so a huge interval count never reaches int64_t. 1050 ms
    // at 10 per second is 10.5 intervals, rounded to 11, hence 12 frames.
    return intervals + 1 >= static_cast<double>(wanted) ? wanted : static_cast<int64_t>(intervals) + 1;
}

int sequenceNeed(const std::string& name) {
    const std::string key = attachmentKey(name);
    int need = 0;
    for (const char* word : {"portrait", "cinematic", "decay", "dissipate", "birth", "alternate"}) {
        if (hasWord(key, word)) return need;
        ++need;
    }
    // These count only at the start of the key and rank 7 to 10, leaving 6 for names that match
    // nothing. "stand portrait" has already returned 0 above.
    for (const char* word : {"death", "attack", "walk", "stand"}) {
        ++need;
        const std::string_view w = word;
        if (key.starts_with(w) && (key.size() == w.size() || key[w.size()] == ' ')) return need;
    }
    return 6;
}

FrameFit fitFrames(std::span<const int64_t> wanted, std::span<const int64_t> minimum, std::span<const int> need,
                   int64_t budget) {
    FrameFit fit;
    std::vector<size_t> kept(wanted.size());
    std::iota(kept.begin(), kept.end(), size_t{0});
    // The inner max keeps the clamp's upper bound at 1 or more when wanted is zero or negative.
    const auto floorOf = [&](size_t i) { return std::clamp<int64_t>(minimum[i], 1, std::max<int64_t>(wanted[i], 1)); };
    const auto minimums = [&] {
        int64_t sum = 0;
        for (size_t i : kept) sum += floorOf(i);
        return sum;
    };
    while (!need.empty() && kept.size() > 1 && minimums() > budget) {
        // The least needed, the one wanting the most frames, the later one.
        const auto least = std::min_element(kept.begin(), kept.end(), [&](size_t a, size_t b) {
            if (need[a] != need[b]) return need[a] < need[b];
            if (wanted[a] != wanted[b]) return wanted[a] > wanted[b];
            // Indices differ, so no two sequences tie and the choice is unique.
            return a > b;
        });
        fit.leftOut.push_back(*least);
        kept.erase(least);
    }
    std::vector<int64_t> keptWanted, keptMinimum;
    for (size_t i : kept) keptWanted.push_back(wanted[i]), keptMinimum.push_back(floorOf(i));
    const std::vector<int64_t> counts = fitFrameBudget(keptWanted, keptMinimum, budget);
    fit.counts.assign(wanted.size(), 0);
    for (size_t k = 0; k < kept.size(); ++k) fit.counts[kept[k]] = counts[k];
    // The one left, thinned below its minimum when even that does not fit.
    if (kept.size() == 1 && fit.counts[kept[0]] > budget) fit.counts[kept[0]] = std::max<int64_t>(budget, 1);
    return fit;
}

}  // namespace tess::md3
