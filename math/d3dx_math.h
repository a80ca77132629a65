#pragma once
// Matrix and quaternion routines in the D3DX style: row-major 4 x 4 matrices, points as row vectors
// (p' = p x M), so in A x B the matrix A acts first. Outputs are written through the first argument,
// which is also returned, and may alias any input.
//
// Every routine performs its float arithmetic in the order written beside it, one IEEE single
// operation at a time (the build uses -ffp-contract=off), so another implementation that follows
// the same order reproduces the results bit for bit.
#include "math/d3dx_types.h"

namespace tess {

inline constexpr float kFloatEpsilon = 1.1920929e-07f;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);

// out = a x b; each element is a[i][0]*b[0][j] + a[i][1]*b[1][j] + a[i][2]*b[2][j] + a[i][3]*b[3][j],
// summed left to right.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// Identity with (x, y, z, 1) as the fourth row.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);

// The diagonal matrix (x, y, z, 1).
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z);

// Rotations about one axis by an angle in radians (left-handed: clockwise looking down the axis
// towards the origin); c = cosf(angle), s = sinf(angle).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);

// The quaternion as stored (not normalised), rows:
//   (1 - 2(y*y + z*z), 2(x*y + w*z),     2(x*z - w*y),     0)
//   (2(x*y - w*z),     1 - 2(x*x + z*z), 2(y*z + w*x),     0)
//   (2(x*z + w*y),     2(y*z - w*x),     1 - 2(x*x + y*y), 0)
//   (0,                0,                0,                1)
// Each bracket is evaluated first, then doubled, then subtracted from 1 where shown.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);

// Roll about z, then pitch about x, then yaw about y: RotationZ(roll) x RotationX(pitch), then that
// product x RotationY(yaw), both with D3DXMatrixMultiply.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);

// Left-handed view matrix: z = normalize(at - eye), x = normalize(cross(up, z)), y = cross(z, x);
// rows (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0), (x.z, y.z, z.z, 0), (-dot(x, eye), -dot(y, eye), -dot(z, eye), 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);

// Left-handed perspective projection onto depth 0..1: h = 1 / tanf(fovY / 2), w = h / aspect,
// q = zf / (zf - zn); rows (w, 0, 0, 0), (0, h, 0, 0), (0, 0, q, 1), (0, 0, -zn * q, 0).
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf);

// Spherical interpolation from q1 (t = 0) to q2 (t = 1) along the shorter arc; t outside 0..1
// extrapolates with the same formula. d = q1.x*q2.x + q1.y*q2.y + q1.z*q2.z + q1.w*q2.w (left to
// right); when d < 0, d = -d and q2's weight is negated at the end. When 1 - d > kFloatEpsilon:
// a = atan2f(sqrtf(1 - d*d), d), s = sinf(a), w1 = sinf((1 - t) * a) / s, w2 = sinf(t * a) / s;
// otherwise w1 = 1 - t, w2 = t. Each component is w1 * q1 + w2 * q2; the result is not renormalised.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                    float t);

// Vector helpers used by the view matrix. Dot and cross are evaluated term by term, left to right;
// normalising divides each component by sqrtf(x*x + y*y + z*z) and leaves a zero vector as zero.
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);

// (x, y, z, 1) x m with the fourth component dropped and no division:
//   x' = x*m11 + y*m21 + z*m31 + m41 (left to right), likewise for y' and z'.
// out may alias in.
inline void transformPoint(const D3DXMATRIX& m, const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    out[1] = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    out[2] = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
}

}  // namespace tess
