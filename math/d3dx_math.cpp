/*
 * Builds transform matrices, blends rotations and supplies the vector steps behind the view
 * matrix. The simple builders start from D3DXMatrixIdentity and overwrite a few elements, and
 * D3DXMatrixMultiply chains the results. Routines whose output could overlap an input they still
 * need work in a local and store it last. No state survives a call. Reordering a sum can change
 * the last bits of a result even where the algebra is equal.
 */
#include "math/d3dx_math.h"

#include <cmath>

namespace tess {

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = i == j ? 1.0f : 0.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;  // out may be a or b
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    // The identity comes first because it overwrites all sixteen elements. The offset sits in the
    // fourth row, which a point's w of 1 multiplies: (1, 2, 3) with offset (10, 0, 0) becomes (11,
    // 2, 3).
    D3DXMatrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->m[0][0] = c;
    // The minus sign is in the upper row, unlike in the X and Z rotations, because this turn runs
    // from z towards x: at 90 degrees (0, 0, 1) picks up row 2 and lands on (1, 0, 0).
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMATRIX r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + w * z);
    r.m[0][2] = 2.0f * (x * z - w * y);
    r.m[0][3] = 0.0f;
    r.m[1][0] = 2.0f * (x * y - w * z);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + w * x);
    r.m[1][3] = 0.0f;
    r.m[2][0] = 2.0f * (x * z + w * y);
    r.m[2][1] = 2.0f * (y * z - w * x);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    r.m[2][3] = 0.0f;
    r.m[3][0] = 0.0f;
    r.m[3][1] = 0.0f;
    r.m[3][2] = 0.0f;
    r.m[3][3] = 1.0f;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    // z is both input and output here, which relies on the product being gathered in a local.
    D3DXMatrixMultiply(&z, &z, &x);
    return D3DXMatrixMultiply(out, &z, &y);
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    const D3DXVECTOR3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // An exact zero length must leave before the division below. Otherwise (3, 0, 4), of length 5,
    // becomes (0.6, 0, 0.8).
    if (length == 0.0f) {
        *out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        return out;
    }
    const D3DXVECTOR3 r{v->x / length, v->y / length, v->z / length};
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis{at->x - eye->x, at->y - eye->y, at->z - eye->z};
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis;
    D3DXVec3Cross(&xaxis, up, &zaxis);
    // up need be neither unit length nor perpendicular to the view, so this cross product needs
    // scaling. The next one does not, as its inputs are already perpendicular unit vectors.
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVECTOR3 yaxis;
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);

    D3DXMATRIX r;
    r.m[0][0] = xaxis.x, r.m[0][1] = yaxis.x, r.m[0][2] = zaxis.x, r.m[0][3] = 0.0f;
    r.m[1][0] = xaxis.y, r.m[1][1] = yaxis.y, r.m[1][2] = zaxis.y, r.m[1][3] = 0.0f;
    r.m[2][0] = xaxis.z, r.m[2][1] = yaxis.z, r.m[2][2] = zaxis.z, r.m[2][3] = 0.0f;
    // The fourth row cancels the rotated eye position, putting the eye at the origin. From (0, 0,
    // -5) looking at (0, 0, 0), the z entry is 5, the target's depth.
    r.m[3][0] = -D3DXVec3Dot(&xaxis, eye);
    r.m[3][1] = -D3DXVec3Dot(&yaxis, eye);
    r.m[3][2] = -D3DXVec3Dot(&zaxis, eye);
    r.m[3][3] = 1.0f;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    const float h = 1.0f / std::tan(fovY / 2.0f);
    const float w = h / aspect;
    // zf must differ from zn. With zn = 1 and zf = 101, q is 1.01: depth 1 gives 1.01 - 1.01 = 0,
    // and depth 101 gives 101, which the divide by w = 101 turns into 1.
    const float q = zf / (zf - zn);
    D3DXMATRIX r{};
    r.m[0][0] = w;
    r.m[1][1] = h;
    r.m[2][2] = q;
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * q;
    *out = r;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                    float t) {
    float d = q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
    bool flip = false;
    // q and -q describe the same rotation, so a negative dot product means that the negated q2 is
    // nearer.
    if (d < 0.0f) {
        d = -d;
        flip = true;
    }
    float w1, w2;
    // Nearly equal rotations would divide by a sine close to zero, so they blend linearly. A d
    // rounded above 1 also goes that way, which keeps the square root's argument positive. For d =
    // 0 and t = 0.5 both weights are about 0.7071.
    if (1.0f - d > kFloatEpsilon) {
        const float a = std::atan2(std::sqrt(1.0f - d * d), d);
        const float s = std::sin(a);
        w1 = std::sin((1.0f - t) * a) / s;
        w2 = std::sin(t * a) / s;
    } else {
        w1 = 1.0f - t;
        w2 = t;
    }
    if (flip) w2 = -w2;
    const D3DXQUATERNION r{w1 * q1->x + w2 * q2->x, w1 * q1->y + w2 * q2->y, w1 * q1->z + w2 * q2->z,
                           w1 * q1->w + w2 * q2->w};
    *out = r;
    return out;
}

}  // namespace tess
