#include "package/shader_text.h"

#include <algorithm>
#include <utility>

namespace tess {
namespace {

uint32_t knownMode(uint32_t mode) { return mode <= kFilterModulate2x ? mode : kFilterNone; }

// The stage's blending; `over` says whether a stage is drawn below it.
void writeBlend(std::string& out, const ShaderLayer& layer, bool over) {
    switch (knownMode(layer.filterMode)) {
    case kFilterTransparent:
        // Over another stage (the team colour under a skin) the skin's low alpha must let that
        // stage show instead of cutting a hole: blended. Alone it is an alpha test that writes depth.
        if (over) {
            out += "\t\tblendFunc blend\n";
        } else {
            out += "\t\talphaFunc GE128\n";
            if (!(layer.shadingFlags & kShadingNoDepthSet)) out += "\t\tdepthWrite\n";
        }
        break;
    case kFilterBlend: out += "\t\tblendFunc blend\n"; break;
    // Blended stages write no depth unless told, which is what additive glows need.
    case kFilterAdditive:
    case kFilterAddAlpha: out += "\t\tblendFunc GL_SRC_ALPHA GL_ONE\n"; break;
    case kFilterModulate: out += "\t\tblendFunc GL_ZERO GL_SRC_COLOR\n"; break;
    case kFilterModulate2x: out += "\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n"; break;
    default: break;
    }
}

// The script's blocks: each runs from its name's line to a line that is "}" alone.
std::vector<std::pair<std::string, std::string>> blocks(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    while (at < script.size()) {
        const size_t nameEnd = script.find('\n', at);
        if (nameEnd == std::string::npos) break;
        const size_t close = script.find("\n}\n", nameEnd);
        const size_t end = close == std::string::npos ? script.size() : close + 3;
        out.emplace_back(script.substr(at, nameEnd - at), script.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

std::string mergedScript(const std::string& script, const std::string& more) {
    std::string out = script;
    std::vector<std::string> names;
    for (const auto& [name, block] : blocks(script)) names.push_back(name);
    for (const auto& [name, block] : blocks(more))
        if (std::find(names.begin(), names.end(), name) == names.end()) out += block, names.push_back(name);
    return out;
}

bool isPlainImage(const std::vector<ShaderLayer>& layers) {
    constexpr uint32_t drawnOtherwise = kShadingUnshaded | kShadingSphereEnvironment | kShadingTwoSided;
    return layers.size() == 1 && knownMode(layers[0].filterMode) == kFilterNone &&
           !(layers[0].shadingFlags & drawnOtherwise);
}

int engineSort(const std::vector<ShaderLayer>& layers) {
    constexpr int kOpaque = 3, kBlend = 9;
    if (layers.empty()) return kOpaque;
    const uint32_t mode = knownMode(layers[0].filterMode);
    return mode == kFilterNone || mode == kFilterTransparent ? kOpaque : kBlend;
}

std::string shaderText(const std::string& name, const std::vector<ShaderLayer>& layers, const ShaderPlacement& placement) {
    std::string out = name + "\n{\n";
    bool twoSided = false;
    for (const ShaderLayer& layer : layers) twoSided = twoSided || (layer.shadingFlags & kShadingTwoSided);
    if (twoSided) out += "\tcull none\n";
    if (placement.polygonOffset) out += "\tpolygonOffset\n";
    if (placement.sort > 0) out += "\tsort " + std::to_string(placement.sort) + "\n";
    for (size_t i = 0; i < layers.size(); ++i) {
        const ShaderLayer& layer = layers[i];
        out += "\t{\n\t\tmap " + layer.map + "\n";
        writeBlend(out, layer, i > 0);
        if (layer.shadingFlags & kShadingSphereEnvironment) out += "\t\ttcGen environment\n";
        // A script stage is drawn full bright unless told to take the entity's light.
        out += (layer.shadingFlags & kShadingUnshaded) ? "\t\trgbGen identity\n" : "\t\trgbGen lightingDiffuse\n";
        out += "\t}\n";
    }
    out += "}\n";
    return out;
}

}  // namespace tess
