#pragma once
// Fitting sequences into a frame budget: the longest sequences are sampled more sparsely first,
// and no sequence ever gets fewer than one frame.
#include <cstdint>
#include <span>
#include <vector>

namespace tess::md3 {

// Frame counts, one per sequence, each between 1 and its wanted count (a wanted count below 1
// counts as 1). When the wanted counts sum to at most budget they come back unchanged; otherwise
// every sequence is cut to a common cap (the largest that fits), and the frames the cap leaves
// over go one each to the longest of the cut sequences (by wanted count, the earlier on a tie). The
// sum passes budget only when there are more sequences than budget.
std::vector<int64_t> fitFrameBudget(std::span<const int64_t> wanted, int64_t budget);

}  // namespace tess::md3
