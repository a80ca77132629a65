#pragma once
// The shader script text of one material: its layers as stages, their blending, culling and
// lighting as the model's renderer draws them. Pure: names and flags in, text out.
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// Filter modes and shading flags of a material layer, as the model stores them.
enum : uint32_t {
    kFilterNone = 0,
    kFilterTransparent = 1,
    kFilterBlend = 2,
    kFilterAdditive = 3,
    kFilterAddAlpha = 4,
    kFilterModulate = 5,
    kFilterModulate2x = 6,
};
enum : uint32_t {
    kShadingUnshaded = 0x1,
    kShadingSphereEnvironment = 0x2,
    kShadingTwoSided = 0x10,
    kShadingNoDepthSet = 0x80,
};

struct ShaderLayer {
    std::string map;  // the game path of the stage's image
    uint32_t filterMode = kFilterNone;  // unknown modes draw as kFilterNone
    uint32_t shadingFlags = 0;
};

// True when the layers draw exactly as the engine draws an image without a script (one opaque,
// lit, one-sided stage): the surface can then name the image itself.
bool isPlainImage(const std::vector<ShaderLayer>& layers);

// Where a shader that is drawn over another surface of the same triangles stands: a polygon offset
// so that it wins on the same depth, and a sort that draws it after the shaders below it.
struct ShaderPlacement {
    bool polygonOffset = false;
    int sort = 0;  // 0: the engine's own
};

// The sort the engine gives a shader of these stages when its script names none: blended (9)
// when the first stage blends, else opaque (3).
int engineSort(const std::vector<ShaderLayer>& layers);

// The blocks of `more` whose names `script` has not, appended to it (scripts as shaderText writes them).
std::string mergedScript(const std::string& script, const std::string& more);

// The script block `name { ... }` with one stage per layer, in order (layer 0 drawn first).
std::string shaderText(const std::string& name, const std::vector<ShaderLayer>& layers, const ShaderPlacement& placement = {});

}  // namespace tess
