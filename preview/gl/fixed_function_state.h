#pragma once
// The fixed-function state a device is given (transforms, lights, material, render, texture-stage and
// sampler states), with the emulated pipeline's defaults for whatever was never set, and its
// translation into OpenGL state and the uniforms of the fixed-function programs at every draw.
#include <QOpenGLFunctions_3_3_Core>

#include <map>
#include <string>
#include <vector>

#include "preview/device.h"

namespace tess::gl {

class FixedFunctionState {
public:
    FixedFunctionState();  // identity transforms

    std::map<TransformType, D3DXMATRIX> transforms;
    std::map<uint32_t, Light> lights;
    std::map<uint32_t, bool> lightsEnabled;
    LightingMaterial material{};
    std::map<RenderState, uint32_t> renderStates;
    std::map<TextureStageState, uint32_t> stageStates;  // stage 0
    std::map<SamplerState, uint32_t> samplerStates;     // sampler 0

    void enableLight(uint32_t index, bool enable);

    // Depth test, culling and blending.
    void applyPipeline(QOpenGLFunctions_3_3_Core& gl) const;
    // The sampler object's filters, level-of-detail bias and wrapping, with the texture on unit 0.
    void applySampler(QOpenGLFunctions_3_3_Core& gl, GLuint sampler, GLuint texture) const;
    // Matrices, lighting, texture stage and alpha test, into the programs' uniforms (by name).
    void applyUniforms(QOpenGLFunctions_3_3_Core& gl, const std::map<std::string, GLint>& uniforms, uint32_t fvf,
                       bool hasTexture, int width, int height) const;

    // The uniforms applyUniforms sets.
    static const std::vector<const char*>& uniformNames();

private:
    uint32_t renderState(RenderState state, uint32_t fallback) const;
    uint32_t stageState(TextureStageState state, uint32_t fallback) const;
    uint32_t samplerState(SamplerState state, uint32_t fallback) const;
};

}  // namespace tess::gl
