/*
 * Settles which one texture of a many-textured material is drawn, and notes its textures by slot.
 */
#include "model/hd_material.h"

#include <algorithm>

namespace tess {

void keepDiffuseLayer(Material& material) {
    // The slots are filled before the cut, which drops the other ids: three layers leave slots 0,
    // 1 and 2 and one layer.
    for (size_t k = 0; k < material.layers.size(); ++k)
        material.hdSlots.push_back({static_cast<uint32_t>(k), material.layers[k].textureId});
    material.layers.resize(std::min<size_t>(material.layers.size(), 1));
}

void takeSlotTextures(Material& material, MaterialLayer& layer, uint32_t shaderType, std::vector<SlotTexture> textures,
                      AnimatedTrack<IntegerKey> diffuseTrack) {
    if (textures.empty()) return;
    const auto diffuse = std::find_if(textures.begin(), textures.end(), [](const SlotTexture& t) { return t.slot == 0; });
    layer.textureId = diffuse != textures.end() ? diffuse->textureId : textures.front().textureId;
    layer.textureIdTrack = std::move(diffuseTrack);
    // Moved last, since diffuse points into textures.
    if ((shaderType != 0 || textures.size() > 1) && material.hdSlots.empty()) material.hdSlots = std::move(textures);
}

}  // namespace tess
