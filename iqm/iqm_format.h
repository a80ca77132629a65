#pragma once
// The IQM file layout (Inter-Quake Model, version 2) as ioquake3-family engines read it: record
// sizes, the limits the engines enforce, and the encoders and bounds-checked readers every writer
// and checker uses. Little-endian throughout; every offset counts from the start of the file.
//
//   header, 124 bytes: 0 magic[16] "INTERQUAKEMODEL" | 16 version 2 | 20 fileSize | 24 flags |
//     28 text count, offset | 36 meshes | 44 vertex arrays count, vertex count, offset |
//     56 triangle count, offset, adjacency offset | 68 joints | 76 poses | 84 anims |
//     92 frame count, frame channels, frames offset, bounds offset | 108 comment | 116 extensions
//   mesh, 24 bytes:    name, material (text offsets) | first vertex, count | first triangle, count
//   vertex array, 20:  type | flags | format | components | offset
//   triangle, 12:      three vertex indices, counting over the whole file's vertices
//   joint, 48:         name | parent (-1 root) | translate[3] | rotate[4] (x, y, z, w) | scale[3]
//   pose, 88:          parent | channel mask | offset[10] | scale[10]; channels are translate x, y, z,
//                      rotate x, y, z, w, scale x, y, z; a frame holds one ushort per masked
//                      channel, joint after joint, and a channel's value is offset + ushort x scale
//   anim, 20:          name | first frame | frame count | rate (float) | flags (1 loop)
//   bounds, 32:        min[3] | max[3] | radius in the x-y plane | radius, one per frame
//   text:              NUL-terminated strings, the first of them empty
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tess::iqm {

inline constexpr char kMagic[] = "INTERQUAKEMODEL";  // with its NUL, the header's first 16 bytes
inline constexpr uint32_t kMagicSize = 16;
inline constexpr uint32_t kVersion = 2;

inline constexpr uint32_t kHeaderSize = 124;
inline constexpr uint32_t kMeshSize = 24;
inline constexpr uint32_t kVertexArraySize = 20;
inline constexpr uint32_t kTriangleSize = 12;
inline constexpr uint32_t kJointSize = 48;
inline constexpr uint32_t kPoseSize = 88;
inline constexpr uint32_t kAnimSize = 20;
inline constexpr uint32_t kBoundsSize = 32;
inline constexpr uint32_t kChannels = 10;
inline constexpr uint32_t kLoopFlag = 1;

// What ioquake3 loads: IQM_MAX_JOINTS; a file of at most 16 MiB; per mesh fewer vertices than
// SHADER_MAX_VERTEXES (1000) and fewer corners than SHADER_MAX_INDEXES (6000). Frames have no limit.
inline constexpr uint32_t kMaxJoints = 128;
inline constexpr int64_t kMaxFileSize = int64_t{16} << 20;
inline constexpr uint32_t kMaxMeshVertices = 999;
inline constexpr uint32_t kMaxMeshTriangles = 1999;

enum VertexArrayType : uint32_t {
    kPosition = 0,
    kTexCoord = 1,
    kNormal = 2,
    kTangent = 3,
    kBlendIndexes = 4,
    kBlendWeights = 5,
    kColor = 6,
    kCustom = 0x10,
};

enum ComponentFormat : uint32_t {
    kByte = 0,
    kUbyte = 1,
    kShort = 2,
    kUshort = 3,
    kInt = 4,
    kUint = 5,
    kHalf = 6,
    kFloat = 7,
    kDouble = 8,
};

// ---- Records ----

struct Header {
    std::string magic = kMagic;
    uint32_t version = kVersion, fileSize = 0, flags = 0;
    uint32_t textCount = 0, textOffset = 0;
    uint32_t meshCount = 0, meshOffset = 0;
    uint32_t vertexArrayCount = 0, vertexCount = 0, vertexArrayOffset = 0;
    uint32_t triangleCount = 0, triangleOffset = 0, adjacencyOffset = 0;
    uint32_t jointCount = 0, jointOffset = 0;
    uint32_t poseCount = 0, poseOffset = 0;
    uint32_t animCount = 0, animOffset = 0;
    uint32_t frameCount = 0, frameChannelCount = 0, frameOffset = 0, boundsOffset = 0;
    uint32_t commentCount = 0, commentOffset = 0;
    uint32_t extensionCount = 0, extensionOffset = 0;
};

struct Mesh {
    uint32_t name = 0, material = 0;  // text offsets
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t firstTriangle = 0, triangleCount = 0;
};

struct VertexArray {
    uint32_t type = 0, flags = 0, format = 0, size = 0, offset = 0;
};

struct Joint {
    uint32_t name = 0;
    int32_t parent = -1;
    float translate[3] = {}, rotate[4] = {0, 0, 0, 1}, scale[3] = {1, 1, 1};
};

struct Pose {
    int32_t parent = -1;
    uint32_t mask = 0;
    float offset[kChannels] = {}, scale[kChannels] = {};
};

struct Anim {
    uint32_t name = 0, firstFrame = 0, frameCount = 0;
    float rate = 0;
    uint32_t flags = 0;
};

struct Bounds {
    float minimum[3] = {}, maximum[3] = {};
    float xyRadius = 0, radius = 0;
};

// The records, each kXxxSize bytes at out.
void putHeader(uint8_t* out, const Header& header);
void putMesh(uint8_t* out, const Mesh& mesh);
void putVertexArray(uint8_t* out, const VertexArray& array);
void putJoint(uint8_t* out, const Joint& joint);
void putPose(uint8_t* out, const Pose& pose);
void putAnim(uint8_t* out, const Anim& anim);
void putBounds(uint8_t* out, const Bounds& bounds);

// The records at offset; fields past the end of the bytes read as zero.
Header readHeader(std::span<const uint8_t> bytes);
Mesh readMesh(std::span<const uint8_t> bytes, uint64_t offset);
VertexArray readVertexArray(std::span<const uint8_t> bytes, uint64_t offset);
Joint readJoint(std::span<const uint8_t> bytes, uint64_t offset);
Pose readPose(std::span<const uint8_t> bytes, uint64_t offset);
Anim readAnim(std::span<const uint8_t> bytes, uint64_t offset);
Bounds readBounds(std::span<const uint8_t> bytes, uint64_t offset);

// The file's comment text, up to its first NUL ("" without one).
std::string modelComment(std::span<const uint8_t> bytes);

// The bytes of one component of the format; 0 for a format the engines do not read.
uint32_t componentSize(uint32_t format);

}  // namespace tess::iqm
