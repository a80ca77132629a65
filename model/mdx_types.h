#pragma once
// The data a model file holds, as read: meshes, sequences, the node hierarchy with its key tracks,
// geoset animations, and the model's look (textures, materials) and attachment points. Plain
// records; nothing here changes after loading.
#include <cstdint>
#include <string>
#include <vector>

namespace tess {

struct GeosetVertex {
    float position[3] = {};
    float normal[3] = {};
    float texCoord[2] = {};        // the first UV set
    uint32_t color = 0xFFFFFFFFu;  // ARGB; opaque white as read, posing writes the alpha
    uint8_t vertexGroup = 0;       // into the geoset's matrix groups
};

struct MatrixGroup {
    std::vector<int32_t> objectIds;  // node object ids, as read; only the first moves the vertices
};

struct TexCoord {
    float u = 0, v = 0;
};

// A vertex's skin weights (SKIN, in place of its vertex group): up to four nodes, by object id,
// each moving it by weight / 255 of that node's matrix. A weight of 0 leaves its bone unused.
struct SkinWeights {
    uint8_t bones[4] = {};
    uint8_t weights[4] = {};
};

struct Geoset {
    std::vector<GeosetVertex> bindVertices;  // as read (the bind pose)
    std::vector<uint16_t> indices;           // triangle list, values as read
    std::vector<MatrixGroup> matrixGroups;
    std::string name;  // model name + "%3d" of the index, at most 99 characters
    uint32_t materialId = 0, selectionGroup = 0, selectionFlags = 0;  // materialId: into the materials
    // The texture-coordinate sets (UVBS) in file order: set 0 holds the vertices' texCoord values,
    // the further sets as many pairs as each says (cut to the record).
    std::vector<std::vector<TexCoord>> uvSets;
    // Versions 900 and later: the level of detail (0 the finest, -1 every level) and its name.
    int32_t lod = 0;
    std::string lodName;  // at most 79 characters
    bool hasTangents = false;  // a TANG chunk: read past, the export computes no tangents
    // One entry per bind vertex when the geoset has a SKIN chunk, which then moves the vertices in
    // place of the matrix groups; empty otherwise.
    std::vector<SkinWeights> skin;
};

struct Sequence {
    int32_t start = 0;
    int32_t end = 0;
    std::string name;  // at most 79 characters
    // Not used by the conversion itself: the record's non-looping flag (offset 92), for frame tables.
    uint32_t nonLooping = 0;
};

struct VectorKey {
    int32_t time = 0;
    float value[3] = {};
};
struct QuaternionKey {
    int32_t time = 0;
    float value[4] = {};  // x, y, z, w
};
struct ScalarKey {
    int32_t time = 0;
    float value = 0;
};

enum class TrackKind { Rotation, Translation, Scaling };

// A bone or a helper: its place in the hierarchy and its key tracks. What a sequence makes of the
// tracks (which take part, where their cursors stand) is animation state, kept beside the model.
struct ModelNode {
    std::string name;  // at most 79 characters, as stored (stray spaces kept)
    uint32_t flags = 0;
    int32_t objectId = 0;
    int32_t parentId = -1;
    float pivot[3] = {};
    std::vector<VectorKey> translationKeys;
    std::vector<QuaternionKey> rotationKeys;
    std::vector<VectorKey> scalingKeys;
    int32_t geosetAnimationId = -1;  // into the geoset animations, -1 for none
};

struct GeosetAnimation {
    std::vector<ScalarKey> alphaKeys;  // KGAO: what posing's vertex alpha reads
    // The rest of the record and of its KGAO track, for drawing the geoset as the game does.
    float staticAlpha = 1;
    int32_t geosetId = -1;  // the geoset it fades
    uint32_t alphaInterpolation = 0;
    int32_t alphaGlobalSequenceId = -1;
    std::vector<ScalarKey> alphaInTangents, alphaOutTangents;  // one per key with Hermite or Bezier
};

// A key of an integer track (a layer's texture id over time).
struct IntegerKey {
    int32_t time = 0;
    int32_t value = 0;
};
// A key of a float track that is not a node transform (alpha, visibility).
struct FloatKey {
    int32_t time = 0;
    float value = 0;
};

// An animation track as the file gives it, interpolation and global sequence included.
template <class Key>
struct AnimatedTrack {
    uint32_t interpolation = 0;     // 0 none, 1 linear, 2 Hermite, 3 Bezier
    int32_t globalSequenceId = -1;  // -1: none
    std::vector<Key> keys;
    // With Hermite or Bezier interpolation one per key (time as the key's, value the tangent);
    // empty otherwise.
    std::vector<Key> inTangents, outTangents;
};

// One TEXS record.
struct Texture {
    uint32_t replaceableId = 0;  // 0: the path names the image; 1 team colour, 2 team glow, ...
    std::string path;            // as stored (at most 259 characters): backslashes, any letter case; empty for replaceables
    uint32_t flags = 0;          // 1 wrap width, 2 wrap height
};

// The texture of one slot of an HD material.
enum class HdSlot : uint32_t { Diffuse, Normal, Orm, Emissive, TeamColour, Environment };
struct SlotTexture {
    uint32_t slot = 0;  // an HdSlot, as read
    int32_t textureId = 0;
};

// One layer of a material, drawn in order (layer 0 first).
struct MaterialLayer {
    uint32_t filterMode = 0;  // 0 none, 1 transparent, 2 blend, 3 additive, 4 add alpha, 5 modulate, 6 modulate 2x
    uint32_t shadingFlags = 0;
    int32_t textureId = 0;            // into the textures
    int32_t textureAnimationId = -1;  // -1: none
    uint32_t coordId = 0;             // the UV set
    float alpha = 1;
    AnimatedTrack<IntegerKey> textureIdTrack;  // KMTF
    AnimatedTrack<FloatKey> alphaTrack;        // KMTA
};

// One MTLS record.
struct Material {
    int32_t priorityPlane = 0;
    uint32_t flags = 0;
    // The layers drawn. For an HD material (several textures by slot, physically shaded) that is the
    // diffuse layer alone, with the layer's own modes; the other slots are in hdSlots.
    std::vector<MaterialLayer> layers;
    std::string shader;  // versions 900 and 1000: e.g. "Shader_HD_DefaultUnit"; empty for the classic look
    std::vector<SlotTexture> hdSlots;  // an HD material's textures, every slot in file order; empty otherwise
};

// One ATCH record: a node of the hierarchy that marks a point (a hand, the head, the origin).
struct Attachment {
    ModelNode node;  // name, ids, flags and transform tracks; its pivot comes from PIVT as for bones
    std::string path;           // at most 259 characters; usually empty
    int32_t attachmentId = 0;
    AnimatedTrack<FloatKey> visibility;  // KATV; no keys: always visible
};

}  // namespace tess
