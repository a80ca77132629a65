#include "md3/frame_hooks.h"

#include "math/d3dx_math.h"

namespace tess {

void md3::movedSample(const float posed[3], const float normal[3], const D3DXMATRIX* bone, const D3DXMATRIX& moved,
                      Quantiser& quantise, VertexSample& out) {
    float p[3];
    transformPoint(moved, posed, p);
    for (int k = 0; k < 3; ++k) out.xyz[k] = quantise(p[k]);
    D3DXMATRIX turn = moved;
    if (bone) D3DXMatrixMultiply(&turn, bone, &moved);
    out.normal = posedNormal(normal, &turn);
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
