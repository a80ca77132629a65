/*
 * Builds a skeleton's bind matrices once, then turns a frame's joint transforms into matrices that
 * move bind-pose vertices. The EngineSkeleton constructor chains jointMatrix and invert34 from
 * parent to child, pose combines the stored results with a frame's transforms, and blendMatrix and
 * transformPoint34 carry them to a vertex. Both chains run in joint order and read the parent's
 * entry on the way, so a joint's matrices are complete only if its parent comes first.
 */
#include "iqm/engine_skinning.h"

#include <cmath>

namespace tess::iqm {

Matrix34 identity34() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }

Matrix34 multiply34(const Matrix34& a, const Matrix34& b) {
    Matrix34 o;
    for (int r = 0; r < 3; ++r) {
        const float* x = &a[4 * r];
        o[4 * r + 0] = x[0] * b[0] + x[1] * b[4] + x[2] * b[8];
        o[4 * r + 1] = x[0] * b[1] + x[1] * b[5] + x[2] * b[9];
        o[4 * r + 2] = x[0] * b[2] + x[1] * b[6] + x[2] * b[10];
        // The extra x[3] comes from b's implied last row (0 0 0 1).
        o[4 * r + 3] = x[0] * b[3] + x[1] * b[7] + x[2] * b[11] + x[3];
    }
    return o;
}

Matrix34 invert34(const Matrix34& m) {
    Matrix34 o{m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0};
    for (int r = 0; r < 3; ++r) {
        float* v = &o[4 * r];
        const float inverse = 1.0f / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; ++k) v[k] *= inverse;
    }
    const float t[3] = {m[3], m[7], m[11]};
    // Uses the rows already inverted above, so it has to follow that loop: the new translation is
    // the one that takes t back to the origin.
    for (int r = 0; r < 3; ++r) o[4 * r + 3] = -(o[4 * r] * t[0] + o[4 * r + 1] * t[1] + o[4 * r + 2] * t[2]);
    return o;
}

void normaliseQuaternion(const float in[4], float out[4]) {
    // This is the squared length; the root is taken only once it is known not to be zero.
    const float length = in[0] * in[0] + in[1] * in[1] + in[2] * in[2] + in[3] * in[3];
    if (length != 0) {
        const float inverse = 1 / std::sqrt(length);
        for (int k = 0; k < 4; ++k) out[k] = in[k] * inverse;
    } else {
        // jointMatrix uses only products of two components, so (0, 0, 0, -1) gives it no rotation,
        // just as (0, 0, 0, 1) would.
        out[0] = out[1] = out[2] = 0, out[3] = -1;
    }
}

Matrix34 jointMatrix(const Transform& t) {
    float q[4];
    normaliseQuaternion(t.rotate, q);
    const float xx = 2 * q[0] * q[0], yy = 2 * q[1] * q[1], zz = 2 * q[2] * q[2];
    const float xy = 2 * q[0] * q[1], xz = 2 * q[0] * q[2], yz = 2 * q[1] * q[2];
    const float wx = 2 * q[3] * q[0], wy = 2 * q[3] * q[1], wz = 2 * q[3] * q[2];
    const float* s = t.scale;
    return {s[0] * (1 - (yy + zz)), s[0] * (xy - wz), s[0] * (xz + wy), t.translate[0],
            s[1] * (xy + wz), s[1] * (1 - (xx + zz)), s[1] * (yz - wx), t.translate[1],
            s[2] * (xz - wy), s[2] * (yz + wx), s[2] * (1 - (xx + yy)), t.translate[2]};
}

EngineSkeleton::EngineSkeleton(std::span<const int32_t> parents, std::span<const Transform> bind)
    : parents_(parents.begin(), parents.end()), bind_(parents.size(), Matrix34{}), inverseBind_(parents.size(), Matrix34{}) {
    for (size_t j = 0; j < parents_.size(); ++j) {
        const Matrix34 local = jointMatrix(bind[j]);
        const Matrix34 inverse = invert34(local);
        const int32_t p = parents_[j];
        if (p >= 0 && static_cast<size_t>(p) < parents_.size()) {
            bind_[j] = multiply34(bind_[static_cast<size_t>(p)], local);
            // The inverse of a product is the product of the inverses in reverse order, hence the
            // joint's own inverse on the left.
            inverseBind_[j] = multiply34(inverse, inverseBind_[static_cast<size_t>(p)]);
        } else {
            bind_[j] = local;
            inverseBind_[j] = inverse;
        }
    }
}

void EngineSkeleton::pose(std::span<const Transform> poses, std::span<Matrix34> skinning, std::span<Matrix34> world) const {
    for (size_t j = 0; j < parents_.size(); ++j) {
        const Matrix34 local = jointMatrix(poses[j]);
        const int32_t p = parents_[j];
        // A parent at or after its joint is read before this frame sets it: the previous value.
        if (p >= 0 && static_cast<size_t>(p) < parents_.size()) {
            const auto parent = static_cast<size_t>(p);
            // skinning[parent] x bind_[parent] is the parent's world matrix, so only the part to
            // its right is formed here.
            const Matrix34 relative = multiply34(multiply34(bind_[parent], local), inverseBind_[j]);
            skinning[j] = multiply34(skinning[parent], relative);
        } else {
            skinning[j] = multiply34(local, inverseBind_[j]);
        }
        // Multiplying by the bind matrix undoes inverseBind_. A root bound at x = 5 and posed at x
        // = 7 has a skinning matrix that moves by 2 and a world matrix at 2 + 5 = 7.
        world[j] = multiply34(skinning[j], bind_[j]);
    }
}

Matrix34 blendMatrix(std::span<const Matrix34> skinning, const uint8_t indexes[4], const uint8_t weights[4]) {
    if (weights[0] == 0) return identity34();
    Matrix34 m{};
    // A zero ends the list, so weights {200, 0, 55, 0} use the first joint alone, at 200/255; the
    // sum is not scaled back up to 1.
    for (int k = 0; k < 4 && weights[k] > 0; ++k) {
        const float w = static_cast<float>(weights[k]) / 255.0f;
        // An index past the skeleton falls back to joint 0, so skinning must hold at least one
        // matrix here.
        const Matrix34& s = skinning[indexes[k] < skinning.size() ? indexes[k] : 0];
        for (int i = 0; i < 12; ++i) m[static_cast<size_t>(i)] += w * s[static_cast<size_t>(i)];
    }
    return m;
}

void transformPoint34(const Matrix34& m, const float in[3], float out[3]) {
    // out must not be the same array as in: out[0] is written before the later rows read in[0].
    for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3];
}

}  // namespace tess::iqm
