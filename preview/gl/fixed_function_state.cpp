/*
 * Turns the remembered states of a fixed-function device into OpenGL 3.3 core calls. States are
 * kept by their device numbers and translated only when applied; one that was never set takes the
 * fallback given where it is read. Depth, fill, culling and blending map to context state and
 * filtering to a sampler object, while transforms, lighting, texture combining and the alpha test
 * go to the shader program as uniforms. The apply methods change nothing in this object, but need
 * a current context, and applyUniforms also needs its program in use.
 */
#include "preview/gl/fixed_function_state.h"

#include <array>
#include <cstring>

#include "preview/gl/fixed_function_shaders.h"

namespace tess::gl {

namespace {

// Maps the device's blend numbers, some of which have BLEND_ names, to OpenGL's: BLEND_SRCALPHA,
// 5, becomes GL_SRC_ALPHA. An unknown number acts as a factor of one.
GLenum blendFactor(uint32_t blend) {
    switch (blend) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// Float states are stored as their bit pattern in a uint32_t. 0x3F800000 must come back as 1.0,
// where a plain conversion would give 1065353216; memcpy does this without breaking the aliasing
// rules.
float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

D3DXMATRIX identityMatrix() {
    D3DXMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// With row vectors the left matrix applies first, so multiply(world, view) takes a point from
// model space through world space into view space.
D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The inverse transpose of the upper 3 x 3 of m, which carries normals as row vectors (n x N). It is
// the cofactor matrix over the determinant; stored row by row it is uploaded like the 4 x 4 matrices.
std::array<float, 9> normalMatrix(const D3DXMATRIX& m) {
    const auto& a = m.m;
    const float cof[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]},
    };
    // The determinant is expanded along the first row, reusing its cofactors. For a scale of (2,
    // 1, 1) the cofactors' diagonal is 1, 2, 2 and the determinant 2, giving 0.5, 1, 1: normals
    // shrink along the axis that the model stretches.
    const float det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    // A matrix that flattens the model, such as one with a zero scale, has no inverse; zero
    // normals then go to the shader instead of infinities or NaN.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    std::array<float, 9> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = cof[i][j] * inv;
    return r;
}

}  // namespace

// applyUniforms reads these three with at(), which throws for a missing key, so they must exist
// before any transform is set.
FixedFunctionState::FixedFunctionState() {
    transforms[TransformType::World] = identityMatrix();
    transforms[TransformType::View] = identityMatrix();
    transforms[TransformType::Projection] = identityMatrix();
}

const std::vector<const char*>& FixedFunctionState::uniformNames() {
    // applyUniforms looks up each of these names with at(), so the map passed to it needs an entry
    // for every one. A uniform added there has to be added here as well. The list is built once,
    // and the returned reference stays valid.
    static const std::vector<const char*> names = {
        "uWorld", "uView", "uProjection", "uNormalMatrix", "uPixelOffset", "uHasNormal", "uHasDiffuse",
        "uLighting", "uMaterialDiffuse", "uMaterialAmbient", "uMaterialEmissive", "uGlobalAmbient", "uLightCount",
        "uLightType", "uLightPosition", "uLightDirection", "uLightDiffuse", "uLightAmbient", "uLightAttenuation", "uTexture",
        "uHasTexture", "uColorOp", "uColorArg1", "uColorArg2", "uAlphaOp", "uAlphaArg1", "uAlphaArg2",
        "uAlphaTest", "uAlphaFunc", "uAlphaRef"};

    return names;
}

void FixedFunctionState::enableLight(uint32_t index, bool enable) {
    // Enabling a light that was never set gives the default one: white, directional, along +z.
    if (enable && !lights.count(index)) {
        // Fields not assigned here stay zero, so the default light adds no ambient or specular
        // colour.
        Light l{};
        l.type = LightType::Directional;
        l.diffuse = {1, 1, 1, 0};
        l.direction = {0, 0, 1};
        lights[index] = l;
    }
    // Disabling only clears the flag; the light's parameters stay in `lights` and return when it
    // is enabled again.
    lightsEnabled[index] = enable;
}

// Looks up without inserting, so an unset state stays unset and each caller decides its default.
// The two lookups below work the same way.
uint32_t FixedFunctionState::renderState(RenderState state, uint32_t fallback) const {
    auto it = renderStates.find(state);
    return it == renderStates.end() ? fallback : it->second;
}

uint32_t FixedFunctionState::stageState(TextureStageState state, uint32_t fallback) const {
    auto it = stageStates.find(state);
    return it == stageStates.end() ? fallback : it->second;
}

uint32_t FixedFunctionState::samplerState(SamplerState state, uint32_t fallback) const {
    auto it = samplerStates.find(state);
    return it == samplerStates.end() ? fallback : it->second;
}

void FixedFunctionState::applyPipeline(QOpenGLFunctions_3_3_Core& gl) const {
    // Depth: on by default with a depth buffer; the emulated comparison is less-or-equal.
    if (renderState(RenderState::ZEnable, 1) != 0) {
        gl.glEnable(GL_DEPTH_TEST);
    } else {
        gl.glDisable(GL_DEPTH_TEST);
    }
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDepthMask(renderState(RenderState::ZWriteEnable, 1) != 0 ? GL_TRUE : GL_FALSE);
    gl.glPolygonMode(GL_FRONT_AND_BACK, renderState(RenderState::FillMode, FILL_SOLID) == FILL_WIREFRAME ? GL_LINE : GL_FILL);

    // Culling by the turn of the corners as the picture shows them. The picture is drawn upright,
    // so OpenGL's window coordinates (y up) see the same turn as the eye.
    switch (renderState(RenderState::CullMode, CULL_CCW)) {
        case CULL_NONE: gl.glDisable(GL_CULL_FACE); break;
        // Counter-clockwise is declared the front in both culling cases, so clockwise triangles
        // are the back faces and are dropped here.
        case CULL_CW:
            gl.glEnable(GL_CULL_FACE);
            gl.glFrontFace(GL_CCW);
            gl.glCullFace(GL_BACK);
            break;
        // Takes CULL_CCW and any unknown value: counter-clockwise triangles are the front faces,
        // and those are dropped.
        default:
            gl.glEnable(GL_CULL_FACE);
            gl.glFrontFace(GL_CCW);
            gl.glCullFace(GL_FRONT);
            break;
    }

    if (renderState(RenderState::AlphaBlendEnable, 0) != 0) {
        gl.glEnable(GL_BLEND);
        gl.glBlendEquation(GL_FUNC_ADD);
        // The fallbacks are BLEND_ONE for the source and BLEND_ZERO for the destination, so
        // blending switched on without factors simply replaces the old colour.
        gl.glBlendFunc(blendFactor(renderState(RenderState::SrcBlend, 2)),
                       blendFactor(renderState(RenderState::DestBlend, 1)));
    } else {
        gl.glDisable(GL_BLEND);
    }
}

void FixedFunctionState::applySampler(QOpenGLFunctions_3_3_Core& gl, GLuint sampler, GLuint texture) const {
    // An unset filter reads as 1, below TEXF_LINEAR, and so means nearest.
    const bool magLinear = samplerState(SamplerState::MagFilter, 1) >= TEXF_LINEAR;
    const bool minLinear = samplerState(SamplerState::MinFilter, 1) >= TEXF_LINEAR;
    const uint32_t mip = samplerState(SamplerState::MipFilter, 0);
    // OpenGL packs the filter within a level and the choice of level into one value. Mip 0 uses
    // the base level only, 1 the nearest level, and 2 or more blends two levels: a linear
    // MinFilter with mip 2 gives GL_LINEAR_MIPMAP_LINEAR.
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == 1) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= 2) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    gl.glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, floatFromBits(samplerState(SamplerState::MipMapLodBias, 0)));
    // SamplerState has no addressing mode, so coordinates outside 0 to 1 repeat in both
    // directions.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // glBindTexture acts on the active unit, so the unit is selected first. It must stay the unit
    // that applyUniforms writes to uTexture. While the sampler object is bound, its parameters
    // override the texture's own.
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glBindSampler(0, sampler);
}

void FixedFunctionState::applyUniforms(QOpenGLFunctions_3_3_Core& gl, const std::map<std::string, GLint>& uniforms,
                                       uint32_t fvf, bool hasTexture, int width, int height) const {
    // The glUniform calls below write to the program in use, so the locations in the map must be
    // that program's. Width and height are divisors and must not be zero.
    const D3DXMATRIX& world = transforms.at(TransformType::World);
    const D3DXMATRIX& view = transforms.at(TransformType::View);
    const D3DXMATRIX& projection = transforms.at(TransformType::Projection);
    // Row-major data read as column-major is the transpose, so M * v in GLSL is v x M.
    gl.glUniformMatrix4fv(uniforms.at("uWorld"), 1, GL_FALSE, &world.m[0][0]);
    gl.glUniformMatrix4fv(uniforms.at("uView"), 1, GL_FALSE, &view.m[0][0]);
    gl.glUniformMatrix4fv(uniforms.at("uProjection"), 1, GL_FALSE, &projection.m[0][0]);
    // Lighting is done in view space, so normals need the inverse transpose of world and view
    // together, not of the world matrix alone.
    const std::array<float, 9> normals = normalMatrix(multiply(world, view));
    gl.glUniformMatrix3fv(uniforms.at("uNormalMatrix"), 1, GL_FALSE, normals.data());
    // The picture spans 2 units in each direction of normalized device coordinates, so one pixel
    // is 2/width wide and these values are half a pixel right and down. At 800 x 600 they are
    // 0.00125 and about -0.00167.
    gl.glUniform2f(uniforms.at("uPixelOffset"), 1.0f / float(width), -1.0f / float(height));

    gl.glUniform1i(uniforms.at("uHasNormal"), (fvf & FVF_NORMAL) != 0);
    gl.glUniform1i(uniforms.at("uHasDiffuse"), (fvf & FVF_DIFFUSE) != 0);
    gl.glUniform1i(uniforms.at("uLighting"), renderState(RenderState::Lighting, 1) != 0);
    gl.glUniform4f(uniforms.at("uMaterialDiffuse"), material.diffuse.r, material.diffuse.g, material.diffuse.b,
                   material.diffuse.a);
    gl.glUniform4f(uniforms.at("uMaterialAmbient"), material.ambient.r, material.ambient.g, material.ambient.b,
                   material.ambient.a);
    gl.glUniform4f(uniforms.at("uMaterialEmissive"), material.emissive.r, material.emissive.g, material.emissive.b,
                   material.emissive.a);
    // The colour is packed with red in bits 16 to 23, green below it and blue lowest; the top byte
    // is ignored. 0x00FF8000 gives 1.0, about 0.502 and 0.
    const uint32_t ambient = renderState(RenderState::Ambient, 0);
    gl.glUniform3f(uniforms.at("uGlobalAmbient"), float((ambient >> 16) & 0xFF) / 255.0f,
                   float((ambient >> 8) & 0xFF) / 255.0f, float(ambient & 0xFF) / 255.0f);

    // Lights are given in world space and lit in view space.
    std::array<GLint, kMaxLights> types{};
    std::array<float, kMaxLights * 3> positions{}, directions{}, diffuse{}, lightAmbient{};
    std::array<float, kMaxLights * 4> attenuation{};
    int count = 0;
    for (const auto& [index, enabled] : lightsEnabled) {
        // Accepted lights are packed without gaps, so a slot is not the light's index: with a
        // point light, a spot and a directional light enabled, slots 0 and 1 are used. Once
        // kMaxLights are taken, further lights are ignored.
        if (!enabled || count == kMaxLights) continue;
        auto found = lights.find(index);
        if (found == lights.end()) continue;
        const Light& l = found->second;
        if (l.type != LightType::Point && l.type != LightType::Directional) continue;  // spots are not used
        const auto& v = view.m;
        const D3DXVECTOR3 p = l.position, d = l.direction;
        types[count] = static_cast<GLint>(l.type);
        for (int j = 0; j < 3; ++j) {
            // Positions take the view's translation row and directions do not. Under a view that
            // only moves by (0, 0, 5), a light at the origin lands at (0, 0, 5), while the
            // direction (0, 0, 1) stays as it is.
            positions[count * 3 + j] = p.x * v[0][j] + p.y * v[1][j] + p.z * v[2][j] + v[3][j];
            directions[count * 3 + j] = d.x * v[0][j] + d.y * v[1][j] + d.z * v[2][j];
        }
        diffuse[count * 3 + 0] = l.diffuse.r;
        diffuse[count * 3 + 1] = l.diffuse.g;
        diffuse[count * 3 + 2] = l.diffuse.b;
        lightAmbient[count * 3 + 0] = l.ambient.r;
        lightAmbient[count * 3 + 1] = l.ambient.g;
        lightAmbient[count * 3 + 2] = l.ambient.b;
        attenuation[count * 4 + 0] = l.attenuation0;
        attenuation[count * 4 + 1] = l.attenuation1;
        attenuation[count * 4 + 2] = l.attenuation2;
        // The range travels as the fourth component beside the three attenuation factors.
        attenuation[count * 4 + 3] = l.range;
        ++count;
    }
    gl.glUniform1i(uniforms.at("uLightCount"), count);
    gl.glUniform1iv(uniforms.at("uLightType"), kMaxLights, types.data());
    gl.glUniform3fv(uniforms.at("uLightPosition"), kMaxLights, positions.data());
    gl.glUniform3fv(uniforms.at("uLightDirection"), kMaxLights, directions.data());
    gl.glUniform3fv(uniforms.at("uLightDiffuse"), kMaxLights, diffuse.data());
    gl.glUniform3fv(uniforms.at("uLightAmbient"), kMaxLights, lightAmbient.data());
    gl.glUniform4fv(uniforms.at("uLightAttenuation"), kMaxLights, attenuation.data());

    gl.glUniform1i(uniforms.at("uTexture"), 0);
    gl.glUniform1i(uniforms.at("uHasTexture"), hasTexture);
    // Operations and arguments reach the shader under the device's own numbers, untranslated, so
    // the shader has to use the same numbering as the TOP_ and TA_ constants.
    gl.glUniform1i(uniforms.at("uColorOp"), GLint(stageState(TextureStageState::ColorOp, TOP_MODULATE)));
    gl.glUniform1i(uniforms.at("uColorArg1"), GLint(stageState(TextureStageState::ColorArg1, TA_TEXTURE)));
    gl.glUniform1i(uniforms.at("uColorArg2"), GLint(stageState(TextureStageState::ColorArg2, 1)));
    gl.glUniform1i(uniforms.at("uAlphaOp"), GLint(stageState(TextureStageState::AlphaOp, 2)));
    gl.glUniform1i(uniforms.at("uAlphaArg1"), GLint(stageState(TextureStageState::AlphaArg1, TA_TEXTURE)));
    gl.glUniform1i(uniforms.at("uAlphaArg2"), GLint(stageState(TextureStageState::AlphaArg2, 1)));
    // The core profile has no fixed alpha test, so its switch, comparison and reference go to the
    // shader rather than to applyPipeline.
    gl.glUniform1i(uniforms.at("uAlphaTest"), renderState(RenderState::AlphaTestEnable, 0) != 0);
    gl.glUniform1i(uniforms.at("uAlphaFunc"), GLint(renderState(RenderState::AlphaFunc, 8)));
    // Only the low byte counts, so 0x180 gives 128. It is passed on the scale 0 to 255, unlike the
    // ambient colour above, which is divided by 255.
    gl.glUniform1f(uniforms.at("uAlphaRef"), float(renderState(RenderState::AlphaRef, 0) & 0xFF));
}

}  // namespace tess::gl
