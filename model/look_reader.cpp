// The chunks that give the model its look: textures (TEXS) and materials with their layers (MTLS).
#include <vector>

#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

constexpr uint64_t kTextureRecordSize = 268;  // replaceable id, path[260], flags
constexpr size_t kPathField = 260;
constexpr uint64_t kMaterialHeaderSize = 20;  // inclusive size, priority plane, flags, "LAYS", layer count
constexpr uint64_t kLayerFixedSize = 28;      // inclusive size, filter mode, shading flags, texture id,
                                              // texture animation id, coordinate id, alpha

// One layer, the cursor after its size field. Its tracks may come in either order; anything else
// ends them.
void readLayer(ByteCursor& cursor, uint64_t layerEnd, MaterialLayer& layer) {
    layer.filterMode = cursor.readU32();
    layer.shadingFlags = cursor.readU32();
    layer.textureId = cursor.readI32();
    layer.textureAnimationId = cursor.readI32();
    layer.coordId = cursor.readU32();
    layer.alpha = cursor.readF32();
    // Each track read takes at least its header, so the loop ends within the layer.
    while (readTrackWithin(cursor, "KMTF", layerEnd, layer.textureIdTrack) ||
           readTrackWithin(cursor, "KMTA", layerEnd, layer.alphaTrack)) {
    }
}

}  // namespace

std::vector<Texture> readTextures(ByteCursor& cursor, uint32_t chunkSize) {
    uint64_t chunkEnd = ByteCursor::saturatingAdd(cursor.position(), chunkSize);
    int32_t count = cursor.countThatFits(chunkSize / kTextureRecordSize, kTextureRecordSize, chunkEnd);
    std::vector<Texture> textures(static_cast<size_t>(count));
    for (Texture& texture : textures) {
        texture.replaceableId = cursor.readU32();
        texture.path = readText(cursor, kPathField);
        texture.flags = cursor.readU32();
    }
    cursor.seek(chunkEnd);
    return textures;
}

std::vector<Material> readMaterials(ByteCursor& cursor, uint32_t chunkSize) {
    uint64_t chunkEnd = ByteCursor::saturatingAdd(cursor.position(), chunkSize);
    std::vector<Material> materials;
    walkRecords(cursor, chunkEnd, kMaterialHeaderSize, UINT64_MAX, [&](uint64_t, uint64_t materialEnd) {
        Material& material = materials.emplace_back();
        material.priorityPlane = cursor.readI32();
        material.flags = cursor.readU32();
        if (!cursor.optionalChunk("LAYS")) return true;
        int32_t layerCount = cursor.readCount(kLayerFixedSize, materialEnd);
        walkRecords(cursor, materialEnd, kLayerFixedSize, static_cast<uint64_t>(layerCount),
                    [&](uint64_t, uint64_t layerEnd) {
                        readLayer(cursor, layerEnd, material.layers.emplace_back());
                        return true;
                    });
        return true;
    });
    cursor.seek(chunkEnd);
    return materials;
}

}  // namespace tess
