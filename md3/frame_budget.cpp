#include "md3/frame_budget.h"

#include <algorithm>
#include <limits>

namespace tess::md3 {
namespace {

int64_t cappedSum(std::span<const int64_t> wanted, int64_t cap) {
    int64_t sum = 0;
    for (int64_t w : wanted) sum += std::min(w, cap);
    return sum;
}

}  // namespace

std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, int64_t budget) {
    std::vector<int64_t> counts(wanted.begin(), wanted.end());
    for (int64_t& c : counts) c = std::max<int64_t>(c, 1);
    // Counts are at most 2^32 x fps / 1000 each, so sums of a few thousand sequences cannot wrap.
    if (cappedSum(counts, std::numeric_limits<int64_t>::max()) <= budget) return counts;
    // The largest cap whose capped sum fits; 1 when even that does not.
    int64_t lo = 1, hi = *std::max_element(counts.begin(), counts.end());
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (cappedSum(counts, mid) <= budget)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t cap = lo;
    std::vector<size_t> cut;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > cap) cut.push_back(i);
    std::stable_sort(cut.begin(), cut.end(), [&](size_t a, size_t b) { return counts[a] > counts[b]; });
    int64_t left = budget - cappedSum(counts, cap);
    for (int64_t& c : counts) c = std::min(c, cap);
    for (size_t i = 0; i < cut.size() && left > 0; ++i, --left) ++counts[cut[i]];
    return counts;
}

}  // namespace tess::md3
