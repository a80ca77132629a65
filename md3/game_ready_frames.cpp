/*
 * Turns posed values into what a vertex frame stores: sample times in whole milliseconds, 16-bit
 * coordinates and two-byte normals. Each Quantiser counts what it clamps and records the unscaled
 * reach; SampleFigures keeps one per plan and one for hidden vertices, so separate passes can be
 * added up. largestUnclampedScale works from such a reach. Normals are turned by a NormalTurn,
 * which NormalTurns reuses while a group's matrix stays the same.
 */
#include "md3/game_ready_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "md3/md3_format.h"

namespace tess::md3 {

// Widened to double before subtracting, since end - start can overflow int32.
double exactFrameCount(int32_t start, int32_t end, double framesPerSecond) {
    return (static_cast<double>(end) - static_cast<double>(start)) * framesPerSecond * 0.001;
}

// Several frames spread from start to end inclusive: 0 to 1000 in 15 frames puts frame 1 at 1 / 14
// x 1000 = 71.43, so 71. A single frame is handled apart because frameCount - 1 would be a zero
// divisor.
int32_t sampleTime(int32_t start, int32_t end, int64_t frameCount, int64_t frame) {
    const double duration = static_cast<double>(end) - static_cast<double>(start);
    double t = frameCount == 1
                   ? static_cast<double>(start)
                   : (static_cast<double>(frame) / (static_cast<double>(frameCount) - 1.0)) * duration + start;
    t = std::trunc(static_cast<double>(static_cast<float>(t)));
    // Rounding to float can step past the interval's ends near the limits of the int32 range.
    t = std::clamp(t, static_cast<double>(start), static_cast<double>(std::max(start, end)));
    return static_cast<int32_t>(t);
}

// Reached when the product fails the range test in operator(), as NaN does too. Infinities stay
// out of the reach, or they would force largestUnclampedScale to 0.
int16_t Quantiser::outside(float value) {
    if (!std::isfinite(value)) {
        ++nonFinite;
        return std::isnan(value) ? 0 : value > 0 ? 32767 : -32768;
    }
    maxPositive = std::max(maxPositive, static_cast<double>(value));
    maxNegative = std::max(maxNegative, -static_cast<double>(value));
    // At scale 1 a value of 600 gives 38400, so it is stored as 32767 and counted.
    const double q = std::trunc(static_cast<double>(value) * scale * kXyzScale);
    if (q > 32767) {
        ++clamped;
        return 32767;
    }
    if (q < -32768) {
        ++clamped;
        return -32768;
    }
    return static_cast<int16_t>(q);
}

namespace {

// into keeps its own scale; the clamped counts only add up meaningfully between quantisers of one
// scale.
void addQuantiser(Quantiser& into, const Quantiser& q) {
    into.clamped += q.clamped;
    into.nonFinite += q.nonFinite;
    into.maxPositive = std::max(into.maxPositive, q.maxPositive);
    into.maxNegative = std::max(into.maxNegative, q.maxNegative);
}

}  // namespace

void SampleFigures::add(const SampleFigures& other) {
    for (size_t i = 0; i < drawn.size() && i < other.drawn.size(); ++i) addQuantiser(drawn[i], other.drawn[i]);
    addQuantiser(hidden, other.hidden);
}

Quantiser SampleFigures::allDrawn(std::span<const size_t> except) const {
    Quantiser all{.scale = hidden.scale};
    for (size_t i = 0; i < drawn.size(); ++i)
        if (std::find(except.begin(), except.end(), i) == except.end()) addQuantiser(all, drawn[i]);
    return all;
}

// x * s * 64 must stay below 32768 and above -32769 before truncation.
double largestUnclampedScale(double maxPositive, double maxNegative) {
    double limit = std::numeric_limits<double>::infinity();
    if (maxPositive > 0) limit = std::min(limit, 32768.0 / (kXyzScale * maxPositive));
    if (maxNegative > 0) limit = std::min(limit, 32769.0 / (kXyzScale * maxNegative));
    if (!std::isfinite(limit) || limit <= 0) return 0;
    // The step is one unit of the fourth significant digit: a reach of 600 gives a limit of
    // 0.85333, a step of 0.0001 and s = 0.8533.
    const double step = std::pow(10.0, std::floor(std::log10(limit)) - 3);
    double s = std::floor(limit / step) * step;
    const auto fits = [&](double candidate) {
        return std::trunc(maxPositive * candidate * kXyzScale) <= 32767 &&
               std::trunc(-maxNegative * candidate * kXyzScale) >= -32768;
    };
    // The limit itself is already too large: a reach of 512 gives s = 1 and a product of 32768, so
    // one step down leaves 0.999.
    for (int i = 0; i < 4 && s > 0 && !fits(s); ++i) s -= step;
    return s > 0 ? s : 0;
}

// Normals turn by the cofactor matrix of the bone matrix's 3x3 part: for rotations and uniform
// scaling that is the 3x3 part itself (up to length), and it stays right when a scaling track
// stretches one axis more than another. The determinant's sign keeps mirrored normals outward.
NormalTurn normalTurn(const D3DXMATRIX& m) {
    NormalTurn t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.row[i][j] = m.m[i][j];
    const auto cross = [](const double* u, const double* v, double* out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    // Taking the rows in cyclic order gives the cofactors their signs.
    cross(t.row[1], t.row[2], t.cofactor[0]);
    cross(t.row[2], t.row[0], t.cofactor[1]);
    cross(t.row[0], t.row[1], t.cofactor[2]);
    const double det = t.row[0][0] * t.cofactor[0][0] + t.row[0][1] * t.cofactor[0][1] + t.row[0][2] * t.cofactor[0][2];
    t.sign = det < 0 ? -1.0 : 1.0;
    return t;
}

uint16_t turnedNormal(const float normal[3], const NormalTurn& t) {
    const auto length = [](const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const auto usable = [](double l) { return l > 1e-20 && std::isfinite(l); };
    const auto& c = t.cofactor;
    double out[3];
    for (int j = 0; j < 3; ++j) out[j] = t.sign * (normal[0] * c[0][j] + normal[1] * c[1][j] + normal[2] * c[2][j]);
    double l = length(out);
    if (!usable(l)) {
        // A matrix that flattens the mesh to a line or a point: turn by the 3x3 part instead.
        const auto& row = t.row;
        for (int j = 0; j < 3; ++j) out[j] = normal[0] * row[0][j] + normal[1] * row[1][j] + normal[2] * row[2][j];
        l = length(out);
        // Neither turn left a usable direction, so the bind normal stays as it is.
        if (!usable(l)) return encodeNormal(normal[0], normal[1], normal[2]);
    }
    return encodeNormal(out[0], out[1], out[2], l);
}

uint16_t posedNormal(const float normal[3], const D3DXMATRIX* m) {
    if (!m) return encodeNormal(normal[0], normal[1], normal[2]);
    return turnedNormal(normal, normalTurn(*m));
}

// Translation is left out of the key because it does not affect normals. Comparing bytes lets a
// NaN match itself, while 0 and -0 merely cost a new turn. The returned reference is overwritten
// when the same group comes with another matrix.
const NormalTurn& NormalTurns::of(uint8_t group, const D3DXMATRIX& m) {
    Entry& e = entries_[group];
    float key[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) key[3 * i + j] = m.m[i][j];
    if (!e.filled || std::memcmp(e.key, key, sizeof key) != 0) {
        e.turn = normalTurn(m);
        std::memcpy(e.key, key, sizeof key);
        e.filled = true;
    }
    return e.turn;
}

}  // namespace tess::md3
