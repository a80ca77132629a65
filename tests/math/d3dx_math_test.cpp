#include "math/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

constexpr float kHalfSqrt2 = 0.70710678f;

void expectPoint(const D3DXMATRIX& m, const float (&in)[3], const float (&want)[3], float tol = 1e-6f) {
    float out[3];
    transformPoint(m, in, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], want[i], tol) << "component " << i;
}

TEST(D3dxMatrix, MultiplyIsOrdinaryProductAndMayAliasEitherInput) {
    D3DXMATRIX a, b;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a.m[i][j] = static_cast<float>(i * 4 + j + 1);
            b.m[i][j] = static_cast<float>((i + 2) * (j + 1) % 7) - 3.0f;
        }
    D3DXMATRIX want;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            want.m[i][j] = s;
        }
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, &a, &b);
    D3DXMATRIX aliasA = a, aliasB = b;
    D3DXMatrixMultiply(&aliasA, &aliasA, &b);
    D3DXMatrixMultiply(&aliasB, &a, &aliasB);
    D3DXMATRIX square = a, squareWant;
    D3DXMatrixMultiply(&squareWant, &a, &a);
    D3DXMatrixMultiply(&square, &square, &square);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(r.m[i][j], want.m[i][j]);
            EXPECT_EQ(aliasA.m[i][j], want.m[i][j]);
            EXPECT_EQ(aliasB.m[i][j], want.m[i][j]);
            EXPECT_EQ(square.m[i][j], squareWant.m[i][j]);
        }
}

TEST(D3dxMatrix, LeftFactorActsFirst) {
    // Scale by 2, then move by (1, 0, 0): (1, 0, 0) -> (3, 0, 0); the other order gives (4, 0, 0).
    D3DXMATRIX s, t, st, ts;
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixTranslation(&t, 1, 0, 0);
    D3DXMatrixMultiply(&st, &s, &t);
    D3DXMatrixMultiply(&ts, &t, &s);
    expectPoint(st, {1, 0, 0}, {3, 0, 0});
    expectPoint(ts, {1, 0, 0}, {4, 0, 0});
}

TEST(D3dxMatrix, RotationQuaternionRows) {
    // A quarter turn about z takes x to y; about x takes y to z; about y takes z to x.
    struct Case {
        D3DXQUATERNION q;
        float in[3], want[3];
    } cases[] = {
        {{0, 0, kHalfSqrt2, kHalfSqrt2}, {1, 0, 0}, {0, 1, 0}},
        {{kHalfSqrt2, 0, 0, kHalfSqrt2}, {0, 1, 0}, {0, 0, 1}},
        {{0, kHalfSqrt2, 0, kHalfSqrt2}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0, 1}, {3, -4, 5}, {3, -4, 5}},
        // Not of unit length: used as stored, so (1, 0, 0, 1) is no pure rotation (row 2 is (0, -1, 2)).
        {{1, 0, 0, 1}, {0, 1, 0}, {0, -1, 2}},
    };
    for (const auto& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &c.q);
        expectPoint(m, c.in, c.want);
        EXPECT_EQ(m.m[3][3], 1.0f);
        EXPECT_EQ(m.m[0][3], 0.0f);
    }
}

TEST(D3dxMatrix, YawPitchRollAppliesRollThenPitchThenYaw) {
    const float q = static_cast<float>(M_PI / 2);
    D3DXMATRIX m, z, x, y, want;
    D3DXMatrixRotationYawPitchRoll(&m, q, q, q);
    D3DXMatrixRotationZ(&z, q);
    D3DXMatrixRotationX(&x, q);
    D3DXMatrixRotationY(&y, q);
    D3DXMatrixMultiply(&want, &z, &x);
    D3DXMatrixMultiply(&want, &want, &y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], want.m[i][j]);
    // Roll turns x to y, pitch turns y to z, yaw turns z to x.
    expectPoint(m, {1, 0, 0}, {1, 0, 0});
    D3DXMatrixRotationYawPitchRoll(&m, 0, 0, q);
    expectPoint(m, {1, 0, 0}, {0, 1, 0});
    D3DXMatrixRotationYawPitchRoll(&m, q, 0, 0);
    expectPoint(m, {0, 0, 1}, {1, 0, 0});
}

TEST(D3dxMatrix, LookAtAndPerspective) {
    const D3DXVECTOR3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    expectPoint(view, {0, 0, 0}, {0, 0, 10});
    expectPoint(view, {1, 2, 0}, {1, 2, 10});

    // Left-handed: looking from +x towards the origin, world +z lies to the viewer's right.
    const D3DXVECTOR3 eye2{5, 0, 0};
    D3DXMatrixLookAtLH(&view, &eye2, &at, &up);
    expectPoint(view, {0, 0, 1}, {1, 0, 5});

    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, static_cast<float>(M_PI / 2), 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(proj.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(proj.m[0][0], 0.5f, 1e-6f);
    EXPECT_EQ(proj.m[2][3], 1.0f);
    EXPECT_EQ(proj.m[3][3], 0.0f);
    // Depth maps the near plane to 0 and the far plane to 1 after the division by w = z.
    for (float z : {1.0f, 101.0f}) {
        const float clipZ = z * proj.m[2][2] + proj.m[3][2];
        EXPECT_NEAR(clipZ / z, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
}

TEST(D3dxQuaternion, SlerpCases) {
    const D3DXQUATERNION id{0, 0, 0, 1}, quarterZ{0, 0, kHalfSqrt2, kHalfSqrt2};
    const D3DXQUATERNION halfZ{0, 0, 1, 0};
    const float s = std::sin(static_cast<float>(M_PI / 8)), c = std::cos(static_cast<float>(M_PI / 8));
    struct Case {
        const char* what;
        D3DXQUATERNION a, b;
        float t;
        D3DXQUATERNION want;
    } cases[] = {
        {"start", id, quarterZ, 0.0f, id},
        {"end", id, quarterZ, 1.0f, quarterZ},
        {"middle is the eighth turn", id, quarterZ, 0.5f, {0, 0, s, c}},
        {"extrapolates past the end", id, quarterZ, 2.0f, halfZ},
        {"extrapolates before the start", quarterZ, halfZ, -1.0f, id},
        {"opposite signs: shorter arc", quarterZ, {0, 0, -kHalfSqrt2, -kHalfSqrt2}, 0.5f, quarterZ},
        {"opposite signs, negated end keeps the arc", id, {0, 0, -s, -c}, 1.0f, {0, 0, s, c}},
        {"nearly equal: linear weights", id, id, 0.25f, id},
        {"not of unit length, equal: linear, no renormalisation", {0, 0, 0, 2}, {0, 0, 0, 2}, 0.5f, {0, 0, 0, 2}},
    };
    for (const auto& k : cases) {
        D3DXQUATERNION r;
        D3DXQuaternionSlerp(&r, &k.a, &k.b, k.t);
        EXPECT_NEAR(r.x, k.want.x, 2e-6f) << k.what;
        EXPECT_NEAR(r.y, k.want.y, 2e-6f) << k.what;
        EXPECT_NEAR(r.z, k.want.z, 2e-6f) << k.what;
        EXPECT_NEAR(r.w, k.want.w, 2e-6f) << k.what;
    }
}

TEST(D3dxQuaternion, SlerpEpsilonThresholdAndOutputAliasing) {
    // d = 1 - 2^-23 is exactly the epsilon away from 1, which is not above it, so the linear weights
    // are used: at t = 0.5 the result is the plain average.
    const D3DXQUATERNION a{0, 0, 0, 1};
    const D3DXQUATERNION b{0, 0, 0, 1.0f - kFloatEpsilon};
    D3DXQUATERNION r;
    D3DXQuaternionSlerp(&r, &a, &b, 0.5f);
    EXPECT_EQ(r.w, 0.5f * 1.0f + 0.5f * b.w);

    D3DXQUATERNION q = {0, 0, 0, 1};
    const D3DXQUATERNION quarterZ{0, 0, kHalfSqrt2, kHalfSqrt2};
    D3DXQuaternionSlerp(&q, &q, &quarterZ, 1.0f);
    EXPECT_NEAR(q.z, kHalfSqrt2, 1e-6f);
    EXPECT_NEAR(q.w, kHalfSqrt2, 1e-6f);
}

}  // namespace
}  // namespace tess
