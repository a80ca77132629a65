#pragma once
#include <cstdint>

namespace tess {

// One vertex of the preview's vertex buffer: position, normal, diffuse colour, one texture
// coordinate pair (vertex format FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1).
struct PreviewVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;  // ARGB, alpha in the top byte
    float u, v;
};
static_assert(sizeof(PreviewVertex) == 36);

inline constexpr uint32_t kPreviewVertexFvf = 0x152;

}  // namespace tess
