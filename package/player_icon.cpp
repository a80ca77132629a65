/*
 * Draws a small shaded portrait of a posed model with its own depth buffer. The triangles are
 * walked twice: the first pass measures the bounds that set the view, the second projects, shades
 * and fills. The view looks along x without perspective, which is why depth can be mixed linearly
 * across a face.
 */
#include "package/player_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tess {
namespace {

using Point = std::array<double, 3>;

// Seen from +x: the picture's right is +y, its top +z, nearer is larger x.
struct View {
    double left = 0, top = 0, pixel = 1;
    Point project(const float p[3]) const { return {(p[1] - left) / pixel, (top - p[2]) / pixel, p[0]}; }
};

template <class Visit>
void forEachTriangle(const MdxDocument& model, const std::vector<std::vector<GeosetVertex>>& posed, Visit visit) {
    for (size_t g = 0; g < model.geosets.size() && g < posed.size(); ++g) {
        const std::vector<uint16_t>& indices = model.geosets[g].indices;
        const std::vector<GeosetVertex>& vertices = posed[g];
        for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
            if (indices[t] >= vertices.size() || indices[t + 1] >= vertices.size() || indices[t + 2] >= vertices.size())
                continue;
            visit(g, t / 3, vertices[indices[t]].position, vertices[indices[t + 1]].position, vertices[indices[t + 2]].position);
        }
    }
}

bool finite(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

RgbaImage playerIcon(const MdxDocument& model, const std::vector<std::vector<GeosetVertex>>& posed,
                     const PlayerSplit& split, uint32_t side) {
    RgbaImage image{side, side, std::vector<uint8_t>(size_t{side} * side * 4, 0)};
    // The frame: the head's triangles if there are any, else all.
    const bool haveHead = split.triangleCounts[static_cast<size_t>(PlayerPart::Head)] > 0;
    // Starts inside out, so lo stays above hi when no finite vertex is found, and the picture is
    // returned fully transparent.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    forEachTriangle(model, posed, [&](size_t g, size_t t, const float* a, const float* b, const float* c) {
        if (haveHead && (g >= split.triangles.size() || t >= split.triangles[g].size() ||
                         split.triangles[g][t] != PlayerPart::Head))
            return;
        for (const float* p : {a, b, c}) {
            if (!finite(p)) continue;
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], double{p[k]}), hi[k] = std::max(hi[k], double{p[k]});
        }
    });
    if (lo[0] > hi[0]) return image;
    // Head and shoulders: the head a little above the middle.
    const double extent = std::max({hi[1] - lo[1], hi[2] - lo[2], 1e-6}) * 1.6;
    // A head 10 units wide and no taller, centred on y = 0, gives an extent of 16 and left at -8.
    // At 64 pixels a side, one pixel is 0.25 units and the head fills 40 columns with 12 free on
    // either side.
    const View view{(lo[1] + hi[1] - extent) / 2, (lo[2] + hi[2] + extent) / 2 + 0.1 * extent, extent / side};
    // Measured on the framed triangles only. With a range of 10, a point 5 behind the nearest is
    // dimmed to 0.8; other parts of the model may lie nearer or farther, which the clamp to 0.5
    // and 1 covers.
    const double nearest = hi[0], depthRange = std::max(hi[0] - lo[0], 1e-6);

    // Larger x is nearer, so the buffer starts at minus infinity and any finite depth passes the
    // first test.
    std::vector<double> depth(size_t{side} * side, -std::numeric_limits<double>::infinity());
    const Point light = {0.6, 0.3, 0.74};  // from the front, a little from the right and above
    // Draws the whole model, not the head alone, so whatever else falls in the frame shows too.
    forEachTriangle(model, posed, [&](size_t, size_t, const float* a, const float* b, const float* c) {
        if (!finite(a) || !finite(b) || !finite(c)) return;
        const Point p[3] = {view.project(a), view.project(b), view.project(c)};
        // The face's normal, turned towards the viewer, shades it.
        const Point u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        Point n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0)) return;
        // Lights a face alike whichever way it is wound; no face is culled for its direction.
        if (n[0] < 0) n = {-n[0], -n[1], -n[2]};
        const double lit = 0.35 + 0.65 * std::max(0.0, (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / length);
        const double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (std::abs(area) < 1e-12) return;
        // Projected corners of a huge or far triangle may lie anywhere: clamp before converting.
        const auto pixel = [side](double at) { return at >= 0 ? static_cast<int>(std::min(at, double(side))) : -1; };
        // Well outside the picture the ranges come out empty: a triangle far to the left gives x1
        // = -1, one to the right gives x0 = side.
        const int x0 = std::max(0, pixel(std::floor(std::min({p[0][0], p[1][0], p[2][0]}))));
        const int x1 = std::min(static_cast<int>(side) - 1, pixel(std::ceil(std::max({p[0][0], p[1][0], p[2][0]}))));
        const int y0 = std::max(0, pixel(std::floor(std::min({p[0][1], p[1][1], p[2][1]}))));
        const int y1 = std::min(static_cast<int>(side) - 1, pixel(std::ceil(std::max({p[0][1], p[1][1], p[2][1]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Numerator and area change sign together with the winding, so a point inside has
                // no negative weight either way.
                const double w0 = ((p[1][0] - px) * (p[2][1] - py) - (p[2][0] - px) * (p[1][1] - py)) / area;
                const double w1 = ((p[2][0] - px) * (p[0][1] - py) - (p[0][0] - px) * (p[2][1] - py)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double z = w0 * p[0][2] + w1 * p[1][2] + w2 * p[2][2];
                const size_t at = static_cast<size_t>(y) * side + static_cast<size_t>(x);
                if (z <= depth[at]) continue;
                depth[at] = z;
                // Farther is darker, so that faces turned alike still stand apart.
                const double shade = lit * std::clamp(1 - 0.4 * (nearest - z) / depthRange, 0.5, 1.0);
                uint8_t* px4 = &image.pixels[at * 4];
                px4[0] = static_cast<uint8_t>(std::lround(210 * shade));
                px4[1] = static_cast<uint8_t>(std::lround(196 * shade));
                px4[2] = static_cast<uint8_t>(std::lround(170 * shade));
                px4[3] = 255;
            }
    });
    return image;
}

}  // namespace tess
