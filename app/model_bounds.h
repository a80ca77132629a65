#pragma once
// The sphere a model's vertices stay within over all its sequences, so that the preview can frame
// the whole model whatever it plays.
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

// Poses a copy of the model at the bind pose and at up to kBoundsSamplesPerSequence times across
// each sequence (its start and end included), and bounds every finite posed position.
inline constexpr int kBoundsSamplesPerSequence = 16;
ModelBounds modelBounds(const std::shared_ptr<const MdxDocument>& document);

}  // namespace tess
