#pragma once
// The player's icon (icon_default.tga): a small portrait drawn by a plain software raster, the posed
// model seen from the front with a light from above, framed on the head.
#include <cstdint>
#include <vector>

#include "image/texture_image.h"
#include "model/mdx_document.h"
#include "package/player_split.h"

namespace tess {

// `posed`: every geoset's posed vertices (AnimationState::vertices). A square of `side` pixels,
// transparent where the model is not; framed on the head part's triangles, or the whole model
// when it has none.
RgbaImage playerIcon(const MdxDocument& model, const std::vector<std::vector<GeosetVertex>>& posed,
                     const PlayerSplit& split, uint32_t side = 64);

}  // namespace tess
