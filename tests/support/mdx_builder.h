#pragma once
// Writes MDX (version 800) bytes from a small description, for tests, fuzz seeds and the sample
// model generator. Chunks are written in the order they are added, so a test chooses which chunks
// exist and where they stand; raw chunks and raw bytes cover malformed files.
//
// Fields of the descriptions are listed in the order designated initialisers must follow.
//
//   std::vector<uint8_t> bytes = MdxBuilder()
//       .model("Box")
//       .sequences({{.name = "Stand", .start = 0, .end = 1000}})
//       .geosets({{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .indices = {0, 1, 2},
//                  .vertexGroups = {0, 0, 0}, .matrixGroups = {{0}}}})
//       .bones({{.name = "Root", .objectId = 0,
//                .rotation = QuaternionTrack{.interpolation = 1, .keys = {{0, {0, 0, 0, 1}}}}}})
//       .pivots({{0, 0, 0}})
//       .build();
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::test {

// Little-endian byte writer; also handy for hand-made chunk contents.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& i32(int32_t v);
    ByteWriter& f32(float v);
    ByteWriter& floats(std::initializer_list<float> values);
    // The text's bytes, without terminator.
    ByteWriter& tag(std::string_view text);
    // A fixed field of n bytes: the text cut to n bytes, NUL-padded.
    ByteWriter& text(std::string_view text, size_t n);
    ByteWriter& bytes(const std::vector<uint8_t>& data);
    ByteWriter& zeros(size_t n);
    // Overwrites 4 bytes at offset (used to patch sizes).
    void patchU32(size_t offset, uint32_t v);

    size_t size() const { return out_.size(); }
    const std::vector<uint8_t>& data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

// One key: time, value and, for interpolation types 2 and 3, the tangents.
template <size_t N, typename T = float>
struct KeyDesc {
    int32_t time = 0;
    std::array<T, N> value{};
    std::array<T, N> inTangent{};
    std::array<T, N> outTangent{};
};

// A key track; tangents are written after every key when interpolation is 2 (Hermite) or 3 (Bezier).
template <size_t N, typename T = float>
struct TrackDesc {
    uint32_t interpolation = 1;  // 0 none, 1 linear, 2 Hermite, 3 Bezier
    int32_t globalSequenceId = -1;
    std::vector<KeyDesc<N, T>> keys;
    std::optional<uint32_t> countOverride;  // key count written instead of keys.size()
};

using VectorTrack = TrackDesc<3>;            // KGTR, KGSC
using QuaternionTrack = TrackDesc<4>;        // KGRT
using ScalarTrack = TrackDesc<1>;            // KGAO, KMTA, KATV
using IntegerTrack = TrackDesc<1, int32_t>;  // KMTF

struct SequenceDesc {
    std::string name;
    int32_t start = 0;
    int32_t end = 0;
    uint32_t nonLooping = 0;  // record offset 92
    float moveSpeed = 0;
    float rarity = 0;
};

struct Extent {
    float radius = 0;
    Vec3 minimum{};
    Vec3 maximum{};
};

// A geoset record. Each sub-chunk is written when it has data (VRTX when there are vertices, ...),
// except those named in `omit`; those named in `keepEmpty` are written even with no data.
// Sub-chunk tags: VRTX NRMS PTYP PCNT PVTX GNDX MTGC MATS UVAS UVBS.
struct GeosetDesc {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;                    // the first texture-coordinate set
    std::vector<std::vector<Vec2>> extraUvSets;  // further sets, each in its own UVBS
    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertexGroups;
    std::vector<std::vector<int32_t>> matrixGroups;  // object ids of each group
    std::vector<uint32_t> primitiveTypes = {4};       // PTYP entries (4 = triangles)
    std::vector<uint32_t> primitiveCounts;            // PCNT entries; empty: {indices.size()}
    uint32_t materialId = 0;
    uint32_t selectionGroup = 0;
    uint32_t selectionFlags = 0;
    std::vector<Extent> extents;  // one per sequence in real files

    std::vector<std::string> omit;
    std::vector<std::string> keepEmpty;
    // Count field written instead of the real one, by sub-chunk tag.
    std::map<std::string, uint32_t> countOverride;
    // Sub-chunk order; empty: the usual order. "BNDS" names the fixed 40-byte block, "EXTS" the
    // extents list (both are untagged in the file).
    std::vector<std::string> order;
    std::vector<uint8_t> tail;                  // raw bytes at the end of the record
    std::optional<uint32_t> sizeOverride;       // inclusive size written instead of the real one
    // The newer layouts: the level of detail and its name after the ids; TANG (one 4-float tangent
    // per vertex) and SKIN (8 bytes per vertex) after the extents, when given.
    std::optional<int32_t> lod;
    std::string lodName;
    bool tangents = false;
    std::vector<std::array<uint8_t, 8>> skin;   // 4 bone indexes, then 4 weights
    std::optional<uint32_t> skinBytesOverride;  // SKIN's byte count written instead of the real one
};

// A bone or a helper. geosetId and geosetAnimationId are written for bones only.
struct NodeDesc {
    std::string name;
    int32_t objectId = 0;
    int32_t parentId = -1;
    uint32_t flags = 0;
    std::vector<uint8_t> extraBeforeTracks;  // raw bytes between the flags and the tracks
    std::optional<VectorTrack> translation;
    std::optional<QuaternionTrack> rotation;
    std::optional<VectorTrack> scaling;
    std::vector<uint8_t> extraAfterTracks;   // raw bytes after the tracks, inside the node part
    std::optional<uint32_t> sizeOverride;    // inclusive node-part size written instead of the real one
    int32_t geosetId = 0;
    int32_t geosetAnimationId = -1;
};

// A TEXS record (268 bytes).
struct TextureDesc {
    uint32_t replaceableId = 0;
    std::string path;  // written into 260 bytes, cut and NUL-padded
    uint32_t flags = 0;
};

// One layer of a material: the fixed fields, then KMTF and KMTA when given, then `tail`.
struct LayerDesc {
    uint32_t filterMode = 0;
    uint32_t shadingFlags = 0;
    int32_t textureId = 0;
    int32_t textureAnimationId = -1;
    uint32_t coordId = 0;
    float alpha = 1;
    std::optional<IntegerTrack> textureIdTrack;  // KMTF
    std::optional<ScalarTrack> alphaTrack;       // KMTA
    std::vector<uint8_t> tail;                   // raw bytes after the tracks, inside the layer
    std::optional<uint32_t> sizeOverride;        // inclusive size written instead of the real one
    // The newer layouts, between the fixed fields and the tracks, each when given: the emissive
    // gain (900), the fresnel colour, opacity and team colour (1000), the shader type and the
    // textures by slot (1100), slot 0's texture with an optional texture-id track.
    std::optional<float> emissiveGain;
    bool fresnel = false;
    std::optional<uint32_t> shaderType;
    std::vector<std::pair<int32_t, uint32_t>> slotTextures;  // (texture id, slot)
    std::optional<IntegerTrack> diffuseTextureTrack;
};

// An MTLS record: priority plane, flags, the shader name when given, "LAYS", the layer count and
// the layers.
struct MaterialDesc {
    int32_t priorityPlane = 0;
    uint32_t flags = 0;
    std::optional<std::string> shader;  // versions 900 and 1000: 80 bytes
    std::vector<LayerDesc> layers;
    std::optional<uint32_t> layerCountOverride;  // written instead of layers.size()
    std::vector<uint8_t> tail;                   // raw bytes after the layers, inside the record
    std::optional<uint32_t> sizeOverride;
};

// An ATCH record: the node part, path[260], the attachment id, then KATV when given, then `tail`.
struct AttachmentDesc {
    NodeDesc node;  // its geosetId and geosetAnimationId are not written
    std::string path;
    int32_t attachmentId = 0;
    std::optional<ScalarTrack> visibility;  // KATV
    std::vector<uint8_t> tail;              // raw bytes at the end of the record
    std::optional<uint32_t> sizeOverride;   // inclusive size written instead of the real one
};

struct GeosetAnimationDesc {
    float staticAlpha = 1;
    uint32_t flags = 0;
    Vec3 color{1, 1, 1};
    int32_t geosetId = 0;
    std::vector<uint8_t> extraBeforeTracks;  // e.g. a colour track before KGAO
    std::optional<ScalarTrack> alpha;        // KGAO
    std::vector<uint8_t> extraAfterTracks;
    std::optional<uint32_t> sizeOverride;
};

class MdxBuilder {
public:
    // The file starts with "MDLX" and a VERS chunk with version 800 unless changed here.
    MdxBuilder& magic(std::string_view fourBytes);
    MdxBuilder& version(uint32_t v);
    // No magic and no VERS chunk: the file is exactly what is added (see versChunk()).
    MdxBuilder& noHeader();

    MdxBuilder& model(std::string_view name);  // MODL: the name in a 336-byte field, 372 bytes in all
    MdxBuilder& sequences(const std::vector<SequenceDesc>& list);
    MdxBuilder& globalSequences(const std::vector<uint32_t>& durations);
    MdxBuilder& materials(const std::vector<MaterialDesc>& list);
    MdxBuilder& textures(const std::vector<TextureDesc>& list);
    MdxBuilder& geosets(const std::vector<GeosetDesc>& list);
    MdxBuilder& geosetAnimations(const std::vector<GeosetAnimationDesc>& list);
    MdxBuilder& bones(const std::vector<NodeDesc>& list);
    MdxBuilder& lights(uint32_t count);  // LITE with placeholder records
    MdxBuilder& helpers(const std::vector<NodeDesc>& list);
    // ATCH: each entry is a record's content after its inclusive size.
    MdxBuilder& attachments(const std::vector<std::vector<uint8_t>>& records);
    MdxBuilder& attachments(const std::vector<AttachmentDesc>& list);
    MdxBuilder& pivots(const std::vector<Vec3>& list);

    // Any chunk: tag, size of content, content.
    MdxBuilder& chunk(std::string_view tag, const std::vector<uint8_t>& content);
    // Bytes appended as they are.
    MdxBuilder& raw(const std::vector<uint8_t>& bytes);
    // Replaces the size field of the chunk added last.
    MdxBuilder& withSize(uint32_t declaredSize);

    std::vector<uint8_t> build() const;

    // "VERS", size 4, version.
    static std::vector<uint8_t> versChunk(uint32_t version = 800);
    // The bytes of one record or track, for hand-assembled chunks.
    static std::vector<uint8_t> geosetRecord(const GeosetDesc& geoset);
    static std::vector<uint8_t> nodePart(const NodeDesc& node);
    static std::vector<uint8_t> boneRecord(const NodeDesc& bone);
    static std::vector<uint8_t> geosetAnimationRecord(const GeosetAnimationDesc& animation);
    static std::vector<uint8_t> vectorTrack(std::string_view tag, const VectorTrack& track);
    static std::vector<uint8_t> quaternionTrack(const QuaternionTrack& track);
    static std::vector<uint8_t> scalarTrack(const ScalarTrack& track);
    static std::vector<uint8_t> scalarTrack(std::string_view tag, const ScalarTrack& track);
    static std::vector<uint8_t> integerTrack(std::string_view tag, const IntegerTrack& track);
    static std::vector<uint8_t> layerRecord(const LayerDesc& layer);
    static std::vector<uint8_t> materialRecord(const MaterialDesc& material);
    static std::vector<uint8_t> attachmentRecord(const AttachmentDesc& attachment);

private:
    struct Piece {
        std::vector<uint8_t> bytes;
        size_t sizeOffset = SIZE_MAX;  // where the chunk's size field is, for withSize()
    };
    std::string magic_ = "MDLX";
    uint32_t version_ = 800;
    bool header_ = true;
    std::vector<Piece> pieces_;
};

}  // namespace tess::test
