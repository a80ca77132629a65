// The normal encoding is on the game-ready export's hot path; any faster form of it must give the
// very codes the first one gave. That one is kept here as the reference and both are compared on
// directions round the whole sphere (on and between the code steps, where rounding decides) and on
// random vectors of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "md3/game_ready_frames.h"
#include "md3/md3_format.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

float referenceAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (!(hi > 0)) return 0;
    const float a = lo / hi, s = a * a;
    float r = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    if (ay > ax) r = 1.57079633f - r;
    if (x < 0) r = 3.14159265f - r;
    return y < 0 ? -r : r;
}

uint16_t referenceEncode(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length)) return 0;
    const auto fx = static_cast<float>(x / length), fy = static_cast<float>(y / length), fz = static_cast<float>(z / length);
    constexpr float kStepsPerRadian = static_cast<float>(128.0 / std::numbers::pi);
    const float sz = std::sqrt(std::max(0.0f, fx * fx + fy * fy));
    const int lng = static_cast<int>(std::lround(referenceAtan2(sz, fz) * kStepsPerRadian));
    const int lat = static_cast<int>(std::lround(referenceAtan2(fy, fx) * kStepsPerRadian));
    static const auto table = [] {
        std::array<std::array<float, 256>, 2> t{};
        for (size_t i = 0; i < 256; ++i) {
            const double a = static_cast<double>(i) * (2.0 * std::numbers::pi / 256.0);
            t[0][i] = static_cast<float>(std::sin(a)), t[1][i] = static_cast<float>(std::cos(a));
        }
        return t;
    }();
    const std::array<float, 256>& sine = table[0];
    const std::array<float, 256>& cosine = table[1];
    uint16_t best = 0;
    float bestDot = -2;
    for (int dLat = -1; dLat <= 1; ++dLat) {
        const size_t a = static_cast<size_t>((lat + dLat) & 0xFF);
        const float cx = fx * cosine[a] + fy * sine[a];
        for (int dLng = -1; dLng <= 1; ++dLng) {
            const size_t b = static_cast<size_t>((lng + dLng) & 0xFF);
            const float dot = cx * sine[b] + fz * cosine[b];
            if (dot > bestDot) {
                bestDot = dot;
                best = static_cast<uint16_t>(a << 8 | b);
            }
        }
    }
    return best;
}

TEST(NormalEncoding, TheSameCodesAsTheReference) {
    const auto same = [](double x, double y, double z) {
        const uint16_t want = referenceEncode(x, y, z);
        if (md3::encodeNormal(x, y, z) != want) return ::testing::AssertionFailure() << x << " " << y << " " << z;
        if (md3::encodeNormal(x, y, z, std::sqrt(x * x + y * y + z * z)) != want)
            return ::testing::AssertionFailure() << "with its length: " << x << " " << y << " " << z;
        return ::testing::AssertionSuccess();
    };
    // Round the sphere at a quarter of a code step, so every step's middle (where the angles round
    // either way) is met, with the steps' own directions nudged a little each way.
    constexpr int kSteps = 4 * 256;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j <= kSteps / 2; ++j)
            for (double nudge : {0.0, 1e-7, -1e-7}) {
                const double lat = (i + nudge) * 2 * std::numbers::pi / kSteps, lng = (j + nudge) * 2 * std::numbers::pi / kSteps;
                ASSERT_TRUE(same(std::cos(lat) * std::sin(lng), std::sin(lat) * std::sin(lng), std::cos(lng)));
            }
    // Random vectors of every scale, signs and zeros mixed in, and the degenerate ones.
    test::Rng rng(77);
    for (int i = 0; i < 400000; ++i) {
        const double scale = std::ldexp(1.0, rng.range(-60, 60));
        double v[3];
        for (double& c : v) c = rng.chance(0.05) ? 0.0 : rng.real(-1, 1) * scale;
        ASSERT_TRUE(same(v[0], v[1], v[2]));
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& v : {std::array<double, 3>{0, 0, 0}, {-0.0, 0, -1}, {inf, 0, 0}, {nan, 1, 0}, {1e-300, 0, 0},
                          {1e300, 1e300, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}})
        EXPECT_TRUE(same(v[0], v[1], v[2]));
}

// Vertices of one group share the turn of their matrix while it stays the same; a group whose
// matrix changed (a node still stepping, another geoset) gets the turn of the new one.
TEST(NormalEncoding, SharedTurnsGiveEachMatrixItsOwn) {
    test::Rng rng(5);
    md3::NormalTurns turns;
    std::vector<D3DXMATRIX> matrices(6);
    for (int i = 0; i < 20000; ++i) {
        D3DXMATRIX& m = matrices[static_cast<size_t>(rng.range(0, 5))];
        if (i % 7 == 0)  // now and then a new matrix, sometimes one that flattens or mirrors
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m.m[r][c] = rng.chance(0.1) ? 0.0f : rng.real(-2, 2);
        const auto group = static_cast<uint8_t>(rng.range(0, 3));
        const float n[3] = {rng.real(-1, 1), rng.real(-1, 1), rng.real(-1, 1)};
        ASSERT_EQ(md3::turnedNormal(n, turns.of(group, m)), md3::posedNormal(n, &m)) << i;
    }
}

}  // namespace
}  // namespace tess
