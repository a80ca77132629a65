#pragma once
// What an HD material (physically shaded, its textures by slot) becomes in the model, for both
// forms of the file: the layer drawn takes the diffuse texture, and the slots are kept for --info.
#include <cstdint>
#include <vector>

#include "model/mdx_types.h"

namespace tess {

// Versions 900 and 1000 keep one texture per layer, the layers in slot order: the diffuse layer
// alone is drawn.
void keepDiffuseLayer(Material& material);

// Versions 1100 and later list a layer's textures by slot, each with an optional texture-id track:
// the layer draws the diffuse one (slot 0, else the first). A layer of another shader type than 0,
// or of several textures, is an HD one: its textures become the material's slots unless an earlier
// layer gave them.
void takeSlotTextures(Material& material, MaterialLayer& layer, uint32_t shaderType, std::vector<SlotTexture> textures,
                      AnimatedTrack<IntegerKey> diffuseTrack);

// A material of versions 900 and 1000 is HD by its shader's name.
inline bool isHdShader(const std::string& shader) { return shader.starts_with("Shader_HD"); }

}  // namespace tess
