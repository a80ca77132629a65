#pragma once
// The box what a model draws stays within as it stands (over its standing sequence; over every
// sequence for a model without one), so that the preview can frame the unit as it looks rather than
// where its death or an effect throws it. Only the vertices of triangles whose geoset and material
// show count (md3/drawn_extent.h): geometry the game never shows frames nothing.
#include <cstdint>
#include <memory>

#include "math/d3dx_types.h"
#include "model/mdx_document.h"

namespace tess {

struct ModelBounds {
    D3DXVECTOR3 min{0, 0, 0};
    D3DXVECTOR3 max{0, 0, 0};
    bool empty = true;  // no finite vertex anywhere

    D3DXVECTOR3 centre() const;
    float radius() const;  // half the diagonal; 0 when empty
};

// Poses a copy of the model through those sequences at kBoundsFramesPerSecond (their start and end
// included; the bind pose without sequences), more sparsely where that would make more than
// kBoundsPoses poses or pose more than kBoundsVertexPoses vertices in all, and bounds every finite
// drawn position; every vertex as it stands when nothing is ever drawn.
inline constexpr double kBoundsFramesPerSecond = 15;
inline constexpr uint64_t kBoundsPoses = 4096;
inline constexpr uint64_t kBoundsVertexPoses = uint64_t{64} << 20;
ModelBounds modelBounds(const std::shared_ptr<const MdxDocument>& document);

}  // namespace tess
