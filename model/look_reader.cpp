// The chunks that give the model its look: textures (TEXS) and materials with their layers (MTLS).
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/hd_material.h"
#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

constexpr uint64_t kTextureRecordSize = 268;  // replaceable id, path[260], flags
constexpr size_t kPathField = 260;
constexpr uint64_t kMaterialHeaderSize = 20;  // inclusive size, priority plane, flags, "LAYS", layer count
constexpr uint64_t kLayerFixedSize = 28;      // inclusive size, filter mode, shading flags, texture id,
                                              // texture animation id, coordinate id, alpha

// Whether one of the tags stands at the cursor, within end and the file; nothing is consumed.
bool tagAhead(ByteCursor& cursor, uint64_t end, std::span<const std::string_view> tags) {
    if (!fitsBefore(cursor, end, 4) || cursor.remaining() < 4) return false;
    const std::string tag = cursor.readTag(4);
    cursor.putBack(4);
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The tracks a layer may hold: texture id, alpha, and from version 900 emissive gain and the three
// fresnel values (colour, opacity, team colour), which the export does not use.
constexpr std::string_view kLayerTracks[] = {"KMTF", "KMTA", "KMTE", "KFC3", "KFCA", "KFTC"};
constexpr std::string_view kLayerList[] = {"LAYS"};

bool readLayerTrack(ByteCursor& cursor, uint64_t layerEnd, MaterialLayer& layer) {
    if (readTrackWithin(cursor, "KMTF", layerEnd, layer.textureIdTrack) || readTrackWithin(cursor, "KMTA", layerEnd, layer.alphaTrack))
        return true;
    AnimatedTrack<FloatKey> scalar;
    AnimatedTrack<VectorKey> colour;
    return readTrackWithin(cursor, "KMTE", layerEnd, scalar) || readTrackWithin(cursor, "KFC3", layerEnd, colour) ||
           readTrackWithin(cursor, "KFCA", layerEnd, scalar) || readTrackWithin(cursor, "KFTC", layerEnd, scalar);
}

// What later versions put between the fixed fields and the tracks: the emissive gain (900), the
// fresnel colour, opacity and team colour (1000), then (1100) a shader type and the textures by
// slot, each with an optional texture-id track. Each group is read only where the layer's size has
// room for it and no track starts, so the size decides when it and the version disagree (a
// version-900 layer of 52 bytes has the fresnel fields; one of 32 bytes in a version-1000 file
// has not).
void readLayerExtras(ByteCursor& cursor, uint64_t layerEnd, uint32_t version, Material& material, MaterialLayer& layer) {
    const auto room = [&](uint64_t n) { return fitsBefore(cursor, layerEnd, n) && !tagAhead(cursor, layerEnd, kLayerTracks); };
    if (!room(4)) return;
    cursor.advance(4);  // emissive gain
    if (!room(20)) return;
    cursor.advance(20);  // fresnel colour, opacity, team colour
    if (version < 1100 || !room(8)) return;
    const uint32_t shaderType = cursor.readU32();
    const int32_t count = cursor.readCount(8, layerEnd);
    std::vector<SlotTexture> textures;
    AnimatedTrack<IntegerKey> diffuseTrack;
    for (int32_t k = 0; k < count && fitsBefore(cursor, layerEnd, 8); ++k) {
        SlotTexture& texture = textures.emplace_back();
        texture.textureId = cursor.readI32();
        texture.slot = cursor.readU32();
        AnimatedTrack<IntegerKey> track;
        if (readTrackWithin(cursor, "KMTF", layerEnd, track) && texture.slot == uint32_t(HdSlot::Diffuse))
            diffuseTrack = std::move(track);
    }
    if (textures.size() != static_cast<size_t>(count))
        cursor.noteDamage(cursor.position(), "a layer lists " + std::to_string(count) + " textures by slot and holds " +
                                                 std::to_string(textures.size()));
    takeSlotTextures(material, layer, shaderType, std::move(textures), std::move(diffuseTrack));
}

// One layer, the cursor after its size field. Its tracks may come in any order; anything else
// ends them.
void readLayer(ByteCursor& cursor, uint64_t layerEnd, uint32_t version, Material& material, MaterialLayer& layer) {
    layer.filterMode = cursor.readU32();
    layer.shadingFlags = cursor.readU32();
    layer.textureId = cursor.readI32();
    layer.textureAnimationId = cursor.readI32();
    layer.coordId = cursor.readU32();
    layer.alpha = cursor.readF32();
    if (version > 800) readLayerExtras(cursor, layerEnd, version, material, layer);
    // Each track read takes at least its header, so the loop ends within the layer.
    if (version > 800) {
        while (readLayerTrack(cursor, layerEnd, layer)) {
        }
        return;
    }
    while (readTrackWithin(cursor, "KMTF", layerEnd, layer.textureIdTrack) ||
           readTrackWithin(cursor, "KMTA", layerEnd, layer.alphaTrack)) {
    }
}

constexpr size_t kShaderNameField = 80;

// Versions 900 and 1000 name the material's shader in 80 bytes before "LAYS". Whether the name is
// there is decided by where "LAYS" stands, whatever the version says.
void readShaderName(ByteCursor& cursor, uint64_t materialEnd, Material& material) {
    if (tagAhead(cursor, materialEnd, kLayerList) || !fitsBefore(cursor, materialEnd, kShaderNameField + 4)) return;
    const uint64_t start = cursor.position();
    cursor.advance(kShaderNameField);
    const bool named = tagAhead(cursor, materialEnd, kLayerList);
    cursor.seek(start);
    if (named) material.shader = readText(cursor, kShaderNameField);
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

std::vector<Material> readMaterials(ByteCursor& cursor, uint32_t chunkSize, uint32_t version) {
    uint64_t chunkEnd = ByteCursor::saturatingAdd(cursor.position(), chunkSize);
    std::vector<Material> materials;
    walkRecords(cursor, chunkEnd, kMaterialHeaderSize, UINT64_MAX, [&](uint64_t materialStart, uint64_t materialEnd) {
        const size_t index = materials.size();
        Material& material = materials.emplace_back();
        material.priorityPlane = cursor.readI32();
        material.flags = cursor.readU32();
        if (version > 800) readShaderName(cursor, materialEnd, material);
        if (!cursor.optionalChunk("LAYS")) {
            checkRecordEnd(cursor, "material", index, materialStart, materialEnd);
            return true;
        }
        int32_t layerCount = cursor.readCount(kLayerFixedSize, materialEnd);
        uint64_t layersEnd = cursor.position();
        walkRecords(
            cursor, materialEnd, kLayerFixedSize, static_cast<uint64_t>(layerCount),
            [&](uint64_t layerStart, uint64_t layerEnd) {
                // Into a local: reading it may change the material's slots too.
                MaterialLayer layer;
                readLayer(cursor, layerEnd, version, material, layer);
                checkRecordEnd(cursor, "layer", material.layers.size(), layerStart, layerEnd);
                material.layers.push_back(std::move(layer));
                layersEnd = layerEnd;
                return true;
            },
            "a material's layer list");
        cursor.seek(layersEnd);
        checkRecordEnd(cursor, "material", index, materialStart, materialEnd);
        if (isHdShader(material.shader) && material.hdSlots.empty()) keepDiffuseLayer(material);
        return true;
    }, "MTLS");
    cursor.seek(chunkEnd);
    return materials;
}

}  // namespace tess
