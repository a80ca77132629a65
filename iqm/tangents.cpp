/*
 * Builds one tangent and sign per vertex in two passes. The first solves each triangle for the
 * directions in which u and v grow and adds them to its three corners; the second straightens each
 * sum against the normal, scales it to unit length and takes the sign from the summed v direction.
 * Sums are kept in double and narrowed only on output.
 */
#include "iqm/tangents.h"

#include <cmath>

namespace tess::iqm {
namespace {

using V3 = std::array<double, 3>;

V3 sub(const std::array<float, 3>& a, const std::array<float, 3>& b) { return {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// Any unit vector at right angles to n.
V3 across(const V3& n) {
    // The axis is never close to parallel with n, so the cross product cannot vanish. Its length
    // is the sine of the angle between them: n = (0.8, 0.6, 0) gives (0, 0, 0.6), which is why the
    // caller measures it again.
    const V3 axis = std::fabs(n[0]) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
    return cross(axis, n);
}

}  // namespace

std::vector<std::array<float, 4>> vertexTangents(std::span<const std::array<float, 3>> positions,
                                                 std::span<const std::array<float, 3>> normals,
                                                 std::span<const std::array<float, 2>> texCoords, std::span<const uint32_t> triangles) {
    const size_t n = positions.size();
    std::vector<V3> u(n, V3{}), v(n, V3{});
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // This bound also guards texCoords, so texCoords and normals must be at least as long as
        // positions.
        if (a >= n || b >= n || c >= n) continue;
        const V3 e1 = sub(positions[b], positions[a]), e2 = sub(positions[c], positions[a]);
        const double s1 = double{texCoords[b][0]} - texCoords[a][0], t1 = double{texCoords[b][1]} - texCoords[a][1];
        const double s2 = double{texCoords[c][0]} - texCoords[a][0], t2 = double{texCoords[c][1]} - texCoords[a][1];
        const double det = s1 * t2 - s2 * t1;
        // A triangle without area in texture space has no direction of growth. The negated test
        // also turns away NaN.
        if (!(std::fabs(det) > 1e-20) || !std::isfinite(det)) continue;
        const double r = 1 / det;
        // Solves e1 = s1 du + t1 dv and e2 = s2 du + t2 dv. With s1 = 2, t1 = 0, s2 = 0, t2 = 1,
        // det is 2, du is e1 / 2 and dv is e2.
        const V3 du = {(e1[0] * t2 - e2[0] * t1) * r, (e1[1] * t2 - e2[1] * t1) * r, (e1[2] * t2 - e2[2] * t1) * r};
        const V3 dv = {(e2[0] * s1 - e1[0] * s2) * r, (e2[1] * s1 - e1[1] * s2) * r, (e2[2] * s1 - e1[2] * s2) * r};
        for (const uint32_t i : {a, b, c})
            for (int k = 0; k < 3; ++k) u[i][static_cast<size_t>(k)] += du[static_cast<size_t>(k)], v[i][static_cast<size_t>(k)] += dv[static_cast<size_t>(k)];
    }
    std::vector<std::array<float, 4>> out(n);
    for (size_t i = 0; i < n; ++i) {
        V3 normal = {normals[i][0], normals[i][1], normals[i][2]};
        const double nl = std::sqrt(dot(normal, normal));
        normal = nl > 0 && std::isfinite(nl) ? V3{normal[0] / nl, normal[1] / nl, normal[2] / nl} : V3{0, 0, 1};
        V3 t = u[i];
        const double along = dot(t, normal);
        for (int k = 0; k < 3; ++k) t[static_cast<size_t>(k)] -= along * normal[static_cast<size_t>(k)];
        double length = std::sqrt(dot(t, t));
        // The sum is near zero when no triangle contributed, when mirrored ones cancel, or when it
        // ran along the normal; some perpendicular then stands in.
        if (!(length > 1e-12) || !std::isfinite(length)) t = across(normal), length = std::sqrt(dot(t, t));
        const double w = dot(cross(normal, t), v[i]) < 0 ? -1 : 1;
        out[i] = {static_cast<float>(t[0] / length), static_cast<float>(t[1] / length), static_cast<float>(t[2] / length), static_cast<float>(w)};
    }
    return out;
}

}  // namespace tess::iqm
