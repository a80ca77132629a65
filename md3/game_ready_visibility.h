#pragma once
// Visibility baked into the frames. MD3 has no per-vertex alpha, so a vertex that the geoset
// animation hides in a frame takes its triangles with it: they collapse to a point there, which the
// engine draws as nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "md3/game_ready_frames.h"

namespace tess::md3 {

// A triangle whose corners are not hidden in the same frames cannot collapse without dragging the
// neighbours that stay visible, so it gets three corners of its own.
struct SeparatedMesh {
    std::vector<int32_t> vertexSource;  // the geoset vertex each vertex copies
    std::vector<int32_t> owners;        // for a corner of its own, its triangle (index into corners / 3); else -1
    std::vector<int32_t> triangles;     // three vertex indices per triangle of frames.corners
};
SeparatedMesh separateMixedTriangles(const GeosetFrames& frames);

// The survey's part for one frame: marks the triangles whose corners this frame hides apart, and
// the frame's visibility (frames.hidden holds the frame's hidden vertices; nothing when empty).
void surveyVisibility(GeosetFrames& frames, size_t frame, size_t frameCount);

// One surface's vertices in the frame being written (frames.samples and frames.hidden): each hidden
// vertex moves to the centre of the hidden triangles connected to it, so every hidden triangle has
// no area and the visible ones keep their places.
class FrameVertices {
public:
    // vertices and owners as SeparatedMesh gives them (for one surface's part of it), triangles in
    // the surface's own indices.
    void evaluate(std::span<const int32_t> vertices, std::span<const int32_t> owners,
                  std::span<const int32_t> triangles, const GeosetFrames& frames, std::vector<VertexSample>& out);

private:
    size_t find(size_t i);
    void unite(size_t a, size_t b);

    std::vector<uint8_t> hidden_;
    std::vector<size_t> parent_;
    std::vector<int64_t> sum_;  // x, y, z and count per group
};

}  // namespace tess::md3
