/*
 * Converts between directions and two-byte normals through one shared table of sines and cosines.
 * encodeNormal estimates the two angle bytes, then scores the estimate and its neighbours by dot
 * product, using the same table values that decodeNormal reads.
 */
#include "md3/game_ready_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tess::md3 {
namespace {

struct AngleTable {
    std::array<double, 256> sine{}, cosine{};
    AngleTable() {
        for (int i = 0; i < 256; ++i) {
            const double a = i * (2.0 * std::numbers::pi / 256.0);
            sine[static_cast<size_t>(i)] = std::sin(a);
            cosine[static_cast<size_t>(i)] = std::cos(a);
        }
    }
};

const AngleTable& angles() {
    static const AngleTable table;
    return table;
}

}  // namespace

void decodeNormal(uint16_t encoded, float out[3]) {
    const AngleTable& t = angles();
    const size_t lat = encoded >> 8, lng = encoded & 0xFFu;
    out[0] = static_cast<float>(t.cosine[lat] * t.sine[lng]);
    out[1] = static_cast<float>(t.sine[lat] * t.sine[lng]);
    out[2] = static_cast<float>(t.cosine[lng]);
}

uint16_t encodeNormal(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches a NaN length. The 0 returned decodes to (0, 0, 1).
    if (!(length > 0) || !std::isfinite(length)) return 0;
    x /= length, y /= length, z /= length;
    constexpr double kStepsPerRadian = 128.0 / std::numbers::pi;
    const int lng = static_cast<int>(std::lround(std::acos(std::clamp(z, -1.0, 1.0)) * kStepsPerRadian));
    const int lat = static_cast<int>(std::lround(std::atan2(y, x) * kStepsPerRadian));

    // Rounding each angle on its own is not always the nearest direction (the latitude's step
    // shrinks towards the poles), so the neighbours are compared too.
    const AngleTable& t = angles();
    uint16_t best = 0;
    double bestDot = -2;
    for (int dLat = -1; dLat <= 1; ++dLat) {
        for (int dLng = -1; dLng <= 1; ++dLng) {
            // The mask wraps negative angles: (0, -1, 0) gives lat -64, which becomes 192, and lng
            // 64, so the result is 0xC040.
            const size_t a = static_cast<size_t>((lat + dLat) & 0xFF), b = static_cast<size_t>((lng + dLng) & 0xFF);
            const double dot = x * t.cosine[a] * t.sine[b] + y * t.sine[a] * t.sine[b] + z * t.cosine[b];
            // A tie keeps the earlier candidate: (0, 0, 1) already scores 1 at lat -1, so it
            // encodes as 0xFF00, which still decodes to (0, 0, 1).
            if (dot > bestDot) {
                bestDot = dot;
                best = static_cast<uint16_t>(a << 8 | b);
            }
        }
    }
    return best;
}

}  // namespace tess::md3
