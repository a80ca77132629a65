#pragma once
// Pieces of vertex posing that a faster path must reproduce exactly.
#include <cmath>
#include <cstdint>

namespace tess::anim {

// The colour of a vertex whose geoset animation gives it this alpha: the alpha times 255 in double
// precision, truncated toward zero to a 32-bit integer of which the low byte is the colour's alpha.
// Values that no 32-bit integer holds (and NaN) give alpha 0, as the usual hardware conversion's
// out-of-range result 0x80000000 would.
inline uint32_t alphaColor(float alpha) {
    const double a = static_cast<double>(alpha) * 255.0;
    uint32_t byte = 0;
    if (a > -2147483649.0 && a < 2147483648.0) byte = static_cast<uint32_t>(static_cast<int32_t>(a)) & 0xFFu;
    return (byte << 24) | 0x00FFFFFFu;
}

}  // namespace tess::anim
