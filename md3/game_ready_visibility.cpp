/*
 * Finds where hiding splits a triangle's corners, then collapses hidden triangles while the
 * visible ones keep their shape. surveyVisibility gathers its marks over all frames before
 * separateMixedTriangles uses them to add private corners. While writing, FrameVertices::evaluate
 * joins connected hidden triangles with a union-find and moves each group to its mean position.
 */
#include "md3/game_ready_visibility.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tess::md3 {

void surveyVisibility(GeosetFrames& frames, size_t frame, size_t frameCount) {
    if (frames.hidden.empty()) return;
    // Allocated at the first frame with a hidden list. Frames before it keep visibility 0, which
    // is right because they hid nothing.
    if (frames.mixed.empty()) frames.mixed.assign(frames.corners.size() / 3, 0);
    if (frames.visibility.empty()) frames.visibility.assign(frameCount, 0);
    const uint8_t* h = frames.hidden.data();
    size_t hidden = 0;
    for (size_t v = 0; v < frames.vertexCount; ++v) hidden += h[v];
    // 0 means nothing hidden, 1 everything, 2 some of it. The flags are summed as a count, so each
    // must be 0 or 1.
    frames.visibility[frame] = hidden == 0 ? 0 : hidden == frames.vertexCount ? 1 : 2;
    for (size_t t = 0; t < frames.mixed.size(); ++t) {
        const int32_t* c = &frames.corners[3 * t];
        // The mark is kept once set, so one frame with flags 1, 0, 0 separates the triangle for
        // the whole export.
        frames.mixed[t] |= h[c[0]] != h[c[1]] || h[c[0]] != h[c[2]];
    }
}

SeparatedMesh separateMixedTriangles(const GeosetFrames& frames) {
    SeparatedMesh mesh;
    mesh.vertexSource.resize(frames.vertexCount);
    std::iota(mesh.vertexSource.begin(), mesh.vertexSource.end(), 0);
    mesh.owners.assign(frames.vertexCount, -1);
    mesh.triangles = frames.corners;
    for (size_t t = 0; t < frames.mixed.size(); ++t) {
        const int32_t* c = &frames.corners[3 * t];
        if (!frames.mixed[t]) continue;
        for (size_t k = 0; k < 3; ++k) {
            // The geoset's vertices keep their indices and new corners follow them: with 100
            // vertices, the first mixed triangle becomes 100, 101, 102.
            mesh.triangles[3 * t + k] = static_cast<int32_t>(mesh.vertexSource.size());
            mesh.vertexSource.push_back(c[k]);
            mesh.owners.push_back(static_cast<int32_t>(t));
        }
    }
    return mesh;
}

void FrameVertices::evaluate(std::span<const int32_t> vertices, std::span<const int32_t> owners,
                             std::span<const int32_t> triangles, const GeosetFrames& frames,
                             std::vector<VertexSample>& out) {
    const size_t n = vertices.size();
    out.resize(n);
    const VertexSample* samples = frames.samples.data();
    for (size_t i = 0; i < n; ++i) out[i] = samples[static_cast<size_t>(vertices[i])];
    if (frames.hidden.empty()) return;

    // A shared vertex is hidden when its alpha says so; a corner of its own when its triangle has
    // any hidden corner. Then every triangle with a hidden corner has only hidden corners.
    const uint8_t* hidden = frames.hidden.data();
    hidden_.assign(n, 0);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (owners[i] >= 0) {
            const int32_t* c = &frames.corners[3 * static_cast<size_t>(owners[i])];
            hidden_[i] = hidden[c[0]] | hidden[c[1]] | hidden[c[2]];
        } else {
            hidden_[i] = hidden[vertices[i]];
        }
        any = any || hidden_[i];
    }
    if (!any) return;

    parent_.resize(n);
    std::iota(parent_.begin(), parent_.end(), 0);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const auto a = static_cast<size_t>(triangles[t]), b = static_cast<size_t>(triangles[t + 1]),
                   c = static_cast<size_t>(triangles[t + 2]);
        if (hidden_[a] && hidden_[b] && hidden_[c]) {
            unite(a, b);
            unite(a, c);
        }
    }
    // A hidden vertex in no hidden triangle of this piece forms a group of one, so its mean is its
    // own position.
    sum_.assign(4 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!hidden_[i]) continue;
        int64_t* s = &sum_[4 * find(i)];
        for (int k = 0; k < 3; ++k) s[k] += out[i].xyz[k];
        ++s[3];
    }
    for (size_t i = 0; i < n; ++i) {
        if (!hidden_[i]) continue;
        const int64_t* s = &sum_[4 * find(i)];
        // Every member gets the same rounded integers, so the area is exactly zero: x values 10,
        // 11 and 14 all become 12. A mean of 16-bit values stays in 16-bit range, so the cast
        // cannot overflow.
        for (int k = 0; k < 3; ++k)
            out[i].xyz[k] = static_cast<int16_t>(std::llround(static_cast<double>(s[k]) / static_cast<double>(s[3])));
    }
}

size_t FrameVertices::find(size_t i) {
    while (parent_[i] != i) {
        // Path halving: each visited entry skips to its grandparent, keeping later lookups short.
        parent_[i] = parent_[parent_[i]];
        i = parent_[i];
    }
    return i;
}

void FrameVertices::unite(size_t a, size_t b) {
    a = find(a), b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
}

}  // namespace tess::md3
