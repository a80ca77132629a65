#pragma once
// The MD3 layout as Quake III engines read it, and the limits they enforce or silently depend on:
// shared by the game-ready export and the checker.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace tess::md3 {

inline constexpr int32_t kVersion = 15;
inline constexpr uint32_t kHeaderSize = 108;
inline constexpr uint32_t kFrameSize = 56;
inline constexpr uint32_t kTagSize = 112;
inline constexpr uint32_t kSurfaceHeaderSize = 108;
inline constexpr uint32_t kShaderSize = 68;
inline constexpr uint32_t kTriangleSize = 12;
inline constexpr uint32_t kTexCoordSize = 8;
inline constexpr uint32_t kVertexSize = 8;
inline constexpr uint32_t kNameSize = 64;       // model, surface and shader names, NUL included
inline constexpr uint32_t kFrameNameSize = 16;  // NUL included

// The engine refuses a surface with 1000 vertices or more, or 2000 triangles or more
// ("has more than 999 verts on ...").
inline constexpr int32_t kMaxVertices = 999;
inline constexpr int32_t kMaxTriangles = 1999;
// What skins, the format's tools and the engine's fixed tables hold.
inline constexpr int32_t kMaxSurfaces = 32;
inline constexpr int32_t kMaxFrames = 1024;
inline constexpr int32_t kMaxShaders = 256;
inline constexpr int32_t kMaxTags = 16;

// One unit of the 16-bit coordinate field is 1/64 of a model unit.
inline constexpr double kXyzScale = 64.0;

inline uint32_t readU32(std::span<const uint8_t> bytes, uint64_t offset) {
    uint32_t v = 0;
    if (offset + 4 <= bytes.size()) {
        v = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
            static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
    }
    return v;
}
inline int32_t readI32(std::span<const uint8_t> bytes, uint64_t offset) {
    return static_cast<int32_t>(readU32(bytes, offset));
}
inline int16_t readI16(std::span<const uint8_t> bytes, uint64_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8));
}
inline float readF32(std::span<const uint8_t> bytes, uint64_t offset) {
    uint32_t u = readU32(bytes, offset);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
// A NUL-terminated text of a fixed field; stops at the field's end (or the file's) without a NUL.
inline std::string readName(std::span<const uint8_t> bytes, uint64_t offset, uint32_t fieldSize) {
    std::string out;
    for (uint64_t i = offset; i < offset + fieldSize && i < bytes.size() && bytes[i] != 0; ++i)
        out.push_back(static_cast<char>(bytes[i]));
    return out;
}

// The name the engine keeps for a surface: lowercased, and a trailing "_X" cut off.
inline std::string engineSurfaceName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (out.size() > 2 && out[out.size() - 2] == '_') out.resize(out.size() - 2);
    return out;
}

// Normals are two bytes: the high byte is the latitude, the low byte the longitude, each an angle
// of byte x 2 pi / 256; the engine decodes (cos lat sin lng, sin lat sin lng, cos lng).
void decodeNormal(uint16_t encoded, float out[3]);
// The encoding whose decoded direction is closest to (x, y, z); a zero vector gives (0, 0, 1).
uint16_t encodeNormal(double x, double y, double z);

}  // namespace tess::md3
