// The model's preview buffers: every frame the posed, selected geosets are copied one after the other
// to the start of the two buffers and drawn.
#include <algorithm>
#include <cstring>

#include "anim/fast_pose.h"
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

}  // namespace

DrawResult MdxModel::drawPreview(int32_t timeMs, std::span<const uint8_t> geosetSelected, uint8_t visibility) {
    animation.visibilityAnimationEnabled = visibility != 0 ? 1 : 0;
    // The fast path gives exactly poseAtTime's vertices and cursor state.
    if (!poser_) poser_ = std::make_unique<FastPoser>(animation);
    poser_->poseAtTime(timeMs);
    if (!device || !vertexBuffer || !indexBuffer) return DrawResult::Drawn;

    // The capacities the buffers really have, whatever the model believes.
    const uint32_t vertexRoom = std::min<uint32_t>(vertexBufferCapacity, vertexBuffer->length() / sizeof(PreviewVertex));
    const uint32_t indexRoom = std::min<uint32_t>(indexBufferCapacity, indexBuffer->length() / sizeof(uint16_t));

    const std::vector<Geoset>& geosets = document().geosets;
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
                                               g.color,       g.texCoord[0],  g.texCoord[1]};
        }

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
        if (indexCount) std::memcpy(indexData, geoset.indices.data(), indexCount * sizeof(uint16_t));
        const bool vertexUnlocked = !failed(vertexBuffer->unlock());
        const bool indexUnlocked = !failed(indexBuffer->unlock());
        if (!vertexUnlocked || !indexUnlocked) {
            return DrawResult::UnlockFailed;
        }

        device->setMaterial(previewMaterial());
        device->setFVF(kPreviewVertexFvf);
        device->setIndices(indexBuffer.get());
        device->setStreamSource(0, vertexBuffer.get(), 0, sizeof(PreviewVertex));
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, vertexCount, 0, indexCount / 3);
    }
    return DrawResult::Drawn;
}

}  // namespace tess
