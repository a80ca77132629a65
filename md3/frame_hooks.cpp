#include "md3/frame_hooks.h"

#include <cmath>

#include "math/d3dx_math.h"

namespace tess {

void md3::movedSample(const float posed[3], const float normal[3], const D3DXMATRIX* bone, const D3DXMATRIX& moved,
                      Quantiser& quantise, VertexSample& out) {
    float p[3];
    transformPoint(moved, posed, p);
    // To the nearest 1/64 rather than toward zero: a part drawn on its parent's tag adds the tag's
    // error to its own, and halving each keeps the assembled vertex within 1/64 of the pose.
    const double half = 0.5 / (md3::kXyzScale * quantise.scale);
    for (int k = 0; k < 3; ++k) out.xyz[k] = quantise(static_cast<float>(p[k] + std::copysign(half, static_cast<double>(p[k]))));
    D3DXMATRIX turn = moved;
    if (bone) D3DXMatrixMultiply(&turn, bone, &moved);
    out.normal = posedNormal(normal, &turn);
}

void md3::dropUnusedVertices(MeshPart& part) {
    std::vector<int32_t> renumbered(part.vertices.size(), -1);
    for (const int32_t v : part.triangles) renumbered[static_cast<size_t>(v)] = 0;
    std::vector<int32_t> kept;
    for (size_t v = 0; v < part.vertices.size(); ++v)
        if (renumbered[v] == 0) renumbered[v] = static_cast<int32_t>(kept.size()), kept.push_back(part.vertices[v]);
    for (int32_t& v : part.triangles) v = renumbered[static_cast<size_t>(v)];
    part.vertices = std::move(kept);
}

std::vector<md3::Tag> scaledTags(const GameReadyFrameHooks& hooks, size_t frameCount, double scale) {
    std::vector<md3::Tag> tags;
    tags.reserve(frameCount * hooks.tagCount());
    for (size_t f = 0; f < frameCount; ++f)
        for (size_t i = 0; i < hooks.tagCount(); ++i) {
            md3::Tag& tag = tags.emplace_back(hooks.tag(f, i));
            for (float& v : tag.origin) v = static_cast<float>(v * scale);
        }
    return tags;
}

}  // namespace tess
