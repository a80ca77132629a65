/*
 * Holds the two shader sources that do the fixed-function work on the GPU. The vertex stage lights
 * each vertex, or passes its colour through when lighting is off, and hands a colour and a texture
 * coordinate to the fragment stage, which combines them with the texel and may discard the result.
 * Everything else comes in through uniforms, whose names must agree with those FixedFunctionState
 * looks up and sets. The attribute locations 0 to 3 must likewise agree with the ones GlDevice
 * fills at a draw. In the depth step, a clip z of 0 becomes -w and a z of w stays w.
 */
#pragma once
// GLSL 3.3 core programs that reproduce the fixed-function pipeline the preview uses.
namespace tess::gl {

// Sizes the light arrays that applyUniforms fills and uploads. The vertex shader declares its own
// constant of the same name, because the text inside the raw string cannot see this one, so both
// must change together. If only this one grew to 10, uLightCount could reach 10 and the shader's
// loop would index past its arrays of 8; if only the shader's grew, the extra slots would stay
// unused.
inline constexpr int kMaxLights = 8;

// Vertex stage: transforms with row-vector matrices uploaded untransposed (so M * v in GLSL is
// v x M), moves the clip depth from 0..w to OpenGL's -w..w, and lights the vertex in view space.
inline constexpr const char* kFixedFunctionVertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec4 inDiffuse;  // the bytes of an ARGB value: blue, green, red, alpha
layout(location = 3) in vec2 inTexCoord;

uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;  // inverse transpose of world x view
uniform vec2 uPixelOffset;   // pixel centres sit on whole coordinates in the emulated rasteriser
uniform bool uHasNormal;
uniform bool uHasDiffuse;
uniform bool uLighting;

uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialEmissive;
uniform vec3 uGlobalAmbient;

const int kMaxLights = 8;
uniform int uLightCount;
uniform int uLightType[kMaxLights];          // 1 point, 3 directional
uniform vec3 uLightPosition[kMaxLights];     // view space
uniform vec3 uLightDirection[kMaxLights];    // view space, the way the light travels
uniform vec3 uLightDiffuse[kMaxLights];
uniform vec3 uLightAmbient[kMaxLights];
uniform vec4 uLightAttenuation[kMaxLights];  // constant, linear, quadratic, range

out vec4 vDiffuse;
out vec2 vTexCoord;

void main() {
    vec4 viewPosition = uView * (uWorld * vec4(inPosition, 1.0));
    vec4 clip = uProjection * viewPosition;
    clip.z = 2.0 * clip.z - clip.w;
    clip.xy += uPixelOffset * clip.w;
    gl_Position = clip;
    vTexCoord = inTexCoord;

    if (!uLighting) {
        vDiffuse = uHasDiffuse ? inDiffuse.bgra : vec4(1.0);
        return;
    }
    // Colour vertex on: the vertex colour is the diffuse material, its alpha the output's alpha; a
    // vertex without a colour falls back to the material's.
    vec4 vertexColor = uHasDiffuse ? inDiffuse.bgra : uMaterialDiffuse;
    // Normals are not renormalised after the transform, like the emulated pipeline's default.
    vec3 normal = uHasNormal ? uNormalMatrix * inNormal : vec3(0.0);
    vec3 ambient = uGlobalAmbient;
    vec3 diffuse = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float attenuation = 1.0;
        if (uLightType[i] == 3) {
            toLight = -normalize(uLightDirection[i]);
        } else {
            vec3 offset = uLightPosition[i] - viewPosition.xyz;
            float distance = length(offset);
            if (distance > uLightAttenuation[i].w) continue;
            toLight = distance > 0.0 ? offset / distance : vec3(0.0);
            attenuation = 1.0 / (uLightAttenuation[i].x + uLightAttenuation[i].y * distance +
                                 uLightAttenuation[i].z * distance * distance);
        }
        ambient += uLightAmbient[i] * attenuation;
        diffuse += uLightDiffuse[i] * (max(dot(normal, toLight), 0.0) * attenuation);
    }
    vec3 color = uMaterialEmissive.rgb + uMaterialAmbient.rgb * ambient + vertexColor.rgb * diffuse;
    vDiffuse = vec4(clamp(color, 0.0, 1.0), clamp(vertexColor.a, 0.0, 1.0));
}
)";

// Fragment stage: texture stage 0 (operations and arguments as the stage states give them; an
// unbound texture reads as white, so the diffuse alone remains), then the alpha test on the 8-bit
// scale of the reference.
inline constexpr const char* kFixedFunctionFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform bool uHasTexture;
uniform int uColorOp, uColorArg1, uColorArg2;
uniform int uAlphaOp, uAlphaArg1, uAlphaArg2;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;

out vec4 fragColor;

vec4 argument(int arg, vec4 texel) {
    return arg == 2 ? texel : vDiffuse;  // 2 texture; diffuse and current are the same at stage 0
}

vec4 combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return min(a1 * a2 * 2.0, 1.0);
    if (op == 6) return min(a1 * a2 * 4.0, 1.0);
    if (op == 7) return min(a1 + a2, 1.0);
    return vDiffuse;  // disabled
}

bool passes(int func, float value, float ref) {
    if (func == 1) return false;
    if (func == 2) return value < ref;
    if (func == 3) return value == ref;
    if (func == 4) return value <= ref;
    if (func == 5) return value > ref;
    if (func == 6) return value != ref;
    if (func == 7) return value >= ref;
    return true;
}

void main() {
    vec4 texel = uHasTexture ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec3 color = combine(uColorOp, argument(uColorArg1, texel), argument(uColorArg2, texel)).rgb;
    float alpha = combine(uAlphaOp, argument(uAlphaArg1, texel), argument(uAlphaArg2, texel)).a;
    // A small allowance keeps interpolated values that are exactly on a step from falling below it.
    if (uAlphaTest && !passes(uAlphaFunc, floor(alpha * 255.0 + 0.001), uAlphaRef)) discard;
    fragColor = vec4(color, alpha);
}
)";

}  // namespace tess::gl
