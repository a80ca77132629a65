// The model's preview buffers: every frame the posed, selected geosets are copied one after the other
// to the start of the two buffers and drawn.
#include <algorithm>
#include <cstring>

#include "anim/fast_pose.h"
#include "anim/drawn_alpha.h"
#include "preview/model_textures.h"
#include "preview/preview_model.h"

namespace tess {

namespace {

// A buffer may still be locked when a later lock or the unlock failed; leaving it locked would make
// every later frame fail as well.
void unlockQuietly(IIndexBuffer& buffer) { (void)buffer.unlock(); }

LightingMaterial previewMaterial() {
    LightingMaterial m{};
    m.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    m.ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    m.power = 200.0f;
    return m;
}

// The render states of one layer, in the order they are set.
void applyLayerStates(IDevice& device, const MaterialLayer& layer) {
    const uint32_t mode = layer.filterMode <= 6 ? layer.filterMode : 0;  // unknown modes draw opaque
    const bool blended = mode >= 2;
    uint32_t src = BLEND_SRCALPHA, dest = BLEND_INVSRCALPHA;
    switch (mode) {
        case 3:
        case 4: dest = BLEND_ONE; break;
        case 5: src = BLEND_ZERO, dest = BLEND_SRCCOLOR; break;
        case 6: src = BLEND_DESTCOLOR, dest = BLEND_SRCCOLOR; break;
        default: break;
    }
    device.setRenderState(RenderState::ZEnable, (layer.shadingFlags & 0x40) ? 0 : 1);
    device.setRenderState(RenderState::ZWriteEnable, !blended && !(layer.shadingFlags & 0x80) ? 1 : 0);
    // A front face's corners turn counter-clockwise about its normal in the model's right-handed
    // frame. Mirrored into the device's left-handed frame and seen by its left-handed camera, they
    // still turn counter-clockwise on screen: the back faces are the clockwise ones.
    device.setRenderState(RenderState::CullMode, (layer.shadingFlags & 0x10) ? CULL_NONE : CULL_CW);
    device.setRenderState(RenderState::Lighting, (layer.shadingFlags & 0x1) ? 0 : 1);
    device.setRenderState(RenderState::AlphaBlendEnable, blended ? 1 : 0);
    device.setRenderState(RenderState::SrcBlend, src);
    device.setRenderState(RenderState::DestBlend, dest);
    // Transparent cuts at three quarters alpha; the others keep every texel.
    device.setRenderState(RenderState::AlphaTestEnable, mode == 1 ? 1 : 0);
    device.setRenderState(RenderState::AlphaRef, mode == 1 ? 191 : 0);
    device.setRenderState(RenderState::AlphaFunc, CMP_GREATEREQUAL);
}

}  // namespace

DrawResult MdxModel::drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility) {
    return drawGeosets(timeMs, geosetSelected, visibility, nullptr);
}

DrawResult MdxModel::drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility,
                                 const ModelTextures& materials) {
    const DrawResult result = drawGeosets(timeMs, geosetSelected, visibility, &materials);
    if (device) {
        for (const RenderStateValue& s : kPreviewRenderStates) device->setRenderState(s.state, s.value);
        device->setTexture(0, nullptr);
    }
    return result;
}

DrawResult MdxModel::uploadGeoset(const Geoset& geoset, float alphaScale) {
    const auto vertexCount = static_cast<uint32_t>(previewVertices.size());
    const auto indexCount = static_cast<uint32_t>(geoset.indices.size());
    void* indexData = nullptr;
    void* vertexData = nullptr;
    if (failed(indexBuffer->lock(0, indexCount * uint32_t{sizeof(uint16_t)}, &indexData, 0)) || !indexData) {
        return DrawResult::LockFailed;
    }
    if (failed(vertexBuffer->lock(0, vertexCount * uint32_t{sizeof(PreviewVertex)}, &vertexData, 0)) ||
        !vertexData) {
        unlockQuietly(*indexBuffer);
        return DrawResult::LockFailed;
    }
    if (vertexCount) std::memcpy(vertexData, previewVertices.data(), vertexCount * sizeof(PreviewVertex));
    if (alphaScale < 1.0f) {
        const float scale = std::max(alphaScale, 0.0f);
        auto* out = static_cast<PreviewVertex*>(vertexData);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const auto alpha = static_cast<uint32_t>(float(out[v].diffuse >> 24) * scale + 0.5f);
            out[v].diffuse = (out[v].diffuse & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    if (indexCount) std::memcpy(indexData, geoset.indices.data(), indexCount * sizeof(uint16_t));
    const bool vertexUnlocked = !failed(vertexBuffer->unlock());
    const bool indexUnlocked = !failed(indexBuffer->unlock());
    return vertexUnlocked && indexUnlocked ? DrawResult::Drawn : DrawResult::UnlockFailed;
}

DrawResult MdxModel::drawGeosets(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility,
                                 const ModelTextures* materials) {
    animation.visibilityAnimationEnabled = visibility != 0 ? 1 : 0;
    // The fast path gives exactly poseAtTime's vertices and cursor state.
    if (!poser_) poser_ = std::make_unique<FastPoser>(animation);
    poser_->poseAtTime(timeMs);
    if (!device || !vertexBuffer || !indexBuffer) return DrawResult::Drawn;

    // The capacities the buffers really have, whatever the model believes.
    const uint32_t vertexRoom = std::min<uint32_t>(vertexBufferCapacity, vertexBuffer->length() / sizeof(PreviewVertex));
    const uint32_t indexRoom = std::min<uint32_t>(indexBufferCapacity, indexBuffer->length() / sizeof(uint16_t));

    // A geoset whose material is missing or has no layers still shows, opaque and with the placeholder.
    static const MaterialLayer kFallbackLayer = [] {
        MaterialLayer layer;
        layer.textureId = -1;
        return layer;
    }();
    const std::span<const MaterialLayer> fallback(&kFallbackLayer, 1);

    const std::vector<Geoset>& geosets = document().geosets;
    const std::vector<Material>& documentMaterials = document().materials;
    // With the materials the geoset and layer alpha are the game's, in place of posing's vertex
    // alpha; with the visibility animation off, the static values.
    anim::TrackTime when;
    when.bindPose = visibility == 0;
    when.sequenceStart = animation.sequenceStart;
    when.sequenceEnd = animation.sequenceEnd;
    when.time = timeMs;
    when.globalSequences = document().globalSequences;
    const size_t drawable = std::min(geosets.size(), geosetSelected.size());
    for (size_t i = 0; i < drawable; ++i) {
        if (geosetSelected[i] != 1) continue;
        const Geoset& geoset = geosets[i];
        const std::vector<GeosetVertex>& posed = animation.vertices[i];
        // A geoset the buffers cannot hold is left out of the preview rather than overflowing them.
        if (posed.size() > vertexRoom || geoset.indices.size() > indexRoom) continue;
        const auto vertexCount = static_cast<uint32_t>(posed.size());
        const auto indexCount = static_cast<uint32_t>(geoset.indices.size());

        previewVertices.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            const GeosetVertex& g = posed[v];
            // y is negated to mirror the model into the device's left-handed frame.
            previewVertices[v] = PreviewVertex{g.position[0], -g.position[1], g.position[2],
                                               g.normal[0],   -g.normal[1],   g.normal[2],
                                               materials ? 0xFFFFFFFFu : g.color, g.texCoord[0],  g.texCoord[1]};
        }

        std::span<const MaterialLayer> layers = fallback;
        if (materials && geoset.materialId < documentMaterials.size() &&
            !documentMaterials[geoset.materialId].layers.empty()) {
            layers = documentMaterials[geoset.materialId].layers;
        }
        // Without materials there is one pass, with whatever the caller set.
        const size_t passes = materials ? layers.size() : 1;
        const float geosetAlpha = materials ? anim::geosetAlpha(document(), i, when) : 1.0f;
        for (size_t pass = 0; pass < passes; ++pass) {
            const MaterialLayer* layer = materials ? &layers[pass] : nullptr;
            const float alpha = layer ? geosetAlpha * anim::layerAlpha(*layer, when) : 1.0f;
            // What the game does not draw, the preview does not either, whatever the filter mode.
            if (layer && !anim::alphaShows(alpha)) continue;
            if (const DrawResult uploaded = uploadGeoset(geoset, alpha);
                uploaded != DrawResult::Drawn) {
                return uploaded;
            }
            if (layer) {
                applyLayerStates(*device, *layer);
                device->setTexture(0, materials->texture(layer->textureId));
            }
            device->setMaterial(previewMaterial());
            device->setFVF(kPreviewVertexFvf);
            device->setIndices(indexBuffer.get());
            device->setStreamSource(0, vertexBuffer.get(), 0, sizeof(PreviewVertex));
            device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, vertexCount, 0, indexCount / 3);
        }
    }
    return DrawResult::Drawn;
}

}  // namespace tess
