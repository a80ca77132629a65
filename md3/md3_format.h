#pragma once
// The MD3 file layout as Quake III engines read it: record sizes, the limits the engines enforce or
// silently depend on, the encoders every export writes its records with and the bounds-checked
// readers the checker takes them apart with. Little-endian throughout; a surface's offsets are
// relative to its own header.
//
//   header, 108 bytes:  0 "IDP3" | 4 version 15 | 8 name[64] | 72 flags | 76 numFrames | 80 numTags |
//                       84 numSurfaces | 88 numSkins | 92 ofsFrames | 96 ofsTags | 100 ofsSurfaces |
//                       104 ofsEnd
//   frame, 56 bytes:    0 mins[3] | 12 maxs[3] | 24 localOrigin[3] | 36 radius | 40 name[16]
//   tag, 112 bytes, numTags per frame, frame after frame: name[64] | 64 origin[3] | 76 axis[3][3]
//                       (rows: forward, left, up)
//   surface header, 108 bytes: 0 "IDP3" | 4 name[64] | 68 flags | 72 numFrames | 76 numShaders |
//                       80 numVerts | 84 numTriangles | 88 ofsTriangles | 92 ofsShaders | 96 ofsSt |
//                       100 ofsXyzNormals | 104 ofsEnd
//   shader, 68 bytes:   name[64] | 64 shaderIndex
//   triangle, 12 bytes: three int32 vertex indices
//   texture coordinate, 8 bytes: u, v as floats
//   vertex, 8 bytes, numVerts per frame, frame after frame: int16 x, y, z in 1/64 units | normal
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "export/tag.h"
#include "io/letter_case.h"
#include "io/little_endian.h"
#include "math/d3dx_math.h"
#include "math/d3dx_types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess::md3 {

inline constexpr char kIdent[] = "IDP3";  // the first four bytes of the header and of every surface
inline constexpr uint32_t kIdentSize = 4;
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

// Every offset is a signed 32-bit value, so nothing of a file may lie past 2 GiB - 1.
inline constexpr int64_t kMaxFileSize = std::numeric_limits<int32_t>::max();

}  // namespace tess::md3

namespace tess {

// A model coordinate in 1/64 units: x 64 in double precision, truncated toward zero, clamped to the
// int16 range (NaN gives 0). clamped is set when the value did not fit.
int16_t md3Coordinate(float value, bool& clamped);

}  // namespace tess

namespace tess::md3 {

// ---- Sizes and offsets ----

// a x b x c for a block's length from counts a file may have chosen: saturates at the int64 maximum
// instead of wrapping; -1 when any count is negative.
int64_t blockSize(int64_t a, int64_t b, int64_t c = 1);

// True when a file (or a surface) of this many bytes can be addressed by the format's offsets.
inline bool addressable(int64_t size) { return size >= 0 && size <= kMaxFileSize; }

// Where the surfaces start: after the header and the frame records. Saturates like blockSize.
int64_t surfacesOffset(int64_t frames);

// A surface's offsets, as its header gives them, and its size. The shader record, when there is
// one, follows the header; then the triangles, the texture coordinates and the vertex frames.
// Saturates like blockSize (a negative count gives -1 from the block it sizes on), so that the
// size for any counts can be tested with addressable().
struct SurfaceLayout {
    int64_t ofsShaders = kSurfaceHeaderSize;
    int64_t ofsTriangles = 0, ofsTexCoords = 0, ofsVertices = 0;
    int64_t size = 0;  // also ofsEnd
};
SurfaceLayout surfaceLayout(int64_t vertices, int64_t triangles, int64_t frames, bool withShader);

// ---- Records ----

struct Header {
    std::string ident = kIdent;
    int32_t version = kVersion;
    std::string name;  // cut to 63 bytes when written
    int32_t flags = 0;
    int32_t frames = 0, tags = 0, surfaces = 0, skins = 0;
    int32_t ofsFrames = 0, ofsTags = 0, ofsSurfaces = 0, ofsEnd = 0;
};

struct Frame {
    float minimum[3] = {}, maximum[3] = {}, origin[3] = {};
    float radius = 0;
    std::string name;  // cut to 15 bytes when written
};

// A tag record: its name is cut to 63 bytes when written.
using Tag = tess::Tag;

struct SurfaceHeader {
    std::string ident = kIdent;
    std::string name;  // cut to 63 bytes when written
    int32_t flags = 0;
    int32_t frames = 0, shaders = 0, vertices = 0, triangles = 0;
    int32_t ofsTriangles = 0, ofsShaders = 0, ofsTexCoords = 0, ofsVertices = 0, ofsEnd = 0;
};

// Little-endian fields at out.
using le::putF32;
using le::putI32;
using le::putU16;
using le::putU32;
// A fixed text field: the text's first fieldSize - 1 bytes, then zeros to the field's end.
void putName(uint8_t* out, std::string_view text, uint32_t fieldSize);

// The records, each kXxxSize bytes at out.
void putHeader(uint8_t* out, const Header& header);
void putFrame(uint8_t* out, const Frame& frame);
void putTag(uint8_t* out, const Tag& tag);
void putSurfaceHeader(uint8_t* out, const SurfaceHeader& surface);
void putShader(uint8_t* out, std::string_view name, int32_t index);
// The triangle (a, b, c) of the model, stored as c, b, a: the file's winding is the reverse.
inline void putTriangle(uint8_t* out, uint32_t a, uint32_t b, uint32_t c) {
    putU32(out, c);
    putU32(out + 4, b);
    putU32(out + 8, a);
}
inline void putTexCoord(uint8_t* out, float u, float v) {
    putF32(out, u);
    putF32(out + 4, v);
}
inline void putVertex(uint8_t* out, int16_t x, int16_t y, int16_t z, uint16_t normal) {
    putU16(out, static_cast<uint16_t>(x));
    putU16(out + 2, static_cast<uint16_t>(y));
    putU16(out + 4, static_cast<uint16_t>(z));
    putU16(out + 6, normal);
}

// ---- Vertex records straight from positions ----
//
// x, y, z quantised by md3Coordinate, then a zero normal. The common case, a coordinate inside the
// field, is done in registers; anything else goes through md3Coordinate itself.
namespace fast {

// x * 64 is exact in float as in double, so inside the field its truncation is md3Coordinate's.
inline uint16_t coordinate(float x, int64_t& clamped) {
    const float scaled = x * 64.0f;
    if (scaled > -32769.0f && scaled < 32768.0f) return static_cast<uint16_t>(static_cast<int32_t>(scaled));
    bool out = false;
    const int16_t q = md3Coordinate(x, out);
    clamped += out;
    return static_cast<uint16_t>(q);
}

inline void encodeRecord(const float p[3], uint8_t* out, int64_t& clamped) {
    const uint16_t x = coordinate(p[0], clamped);
    const uint16_t y = coordinate(p[1], clamped);
    const uint16_t z = coordinate(p[2], clamped);
    putVertex(out, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), 0);
}

// transformPoint(m, in) followed by encodeRecord. The four lanes hold the three columns (and a
// fourth that is dropped), each summed in transformPoint's order: ((x m1j + y m2j) + z m3j) + m4j.
inline void transformAndEncode(const D3DXMATRIX& m, const float in[3], uint8_t* out, int64_t& clamped) {
#if defined(__SSE2__)
    __m128 r = _mm_mul_ps(_mm_set1_ps(in[0]), _mm_loadu_ps(m.m[0]));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in[1]), _mm_loadu_ps(m.m[1])));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in[2]), _mm_loadu_ps(m.m[2])));
    r = _mm_add_ps(r, _mm_loadu_ps(m.m[3]));
    const __m128 scaled = _mm_mul_ps(r, _mm_set1_ps(64.0f));
    const __m128 inside =
        _mm_and_ps(_mm_cmpgt_ps(scaled, _mm_set1_ps(-32769.0f)), _mm_cmplt_ps(scaled, _mm_set1_ps(32768.0f)));
    if ((_mm_movemask_ps(inside) & 7) == 7) {
        const __m128i xyz0 = _mm_and_si128(_mm_cvttps_epi32(scaled), _mm_set_epi32(0, -1, -1, -1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(xyz0, xyz0));
        return;
    }
    float p[4];
    _mm_storeu_ps(p, r);
    encodeRecord(p, out, clamped);
#else
    float p[3];
    transformPoint(m, in, p);
    encodeRecord(p, out, clamped);
#endif
}

// The same for n vertices that share one matrix, given as separate x, y and z arrays; vertex i's
// record goes to out + kVertexSize * index[i]. Four vertices at a time, one lane each, every lane
// summed in transformPoint's order.
inline void transformAndEncodeRun(const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs,
                                  const uint32_t* index, size_t n, uint8_t* out, int64_t& clamped) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128 c[4][3];
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 3; ++j) c[r][j] = _mm_set1_ps(m.m[r][j]);
    const __m128 scale = _mm_set1_ps(64.0f), lo = _mm_set1_ps(-32769.0f), hi = _mm_set1_ps(32768.0f);
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(xs + i), y = _mm_loadu_ps(ys + i), z = _mm_loadu_ps(zs + i);
        __m128 p[3], s[3];
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int j = 0; j < 3; ++j) {
            p[j] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, c[0][j]), _mm_mul_ps(y, c[1][j])), _mm_mul_ps(z, c[2][j])),
                              c[3][j]);
            s[j] = _mm_mul_ps(p[j], scale);
            inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(s[j], lo), _mm_cmplt_ps(s[j], hi)));
        }
        if (_mm_movemask_ps(inside) == 15) {
            const __m128i xy = _mm_packs_epi32(_mm_cvttps_epi32(s[0]), _mm_cvttps_epi32(s[1]));
            const __m128i z0 = _mm_packs_epi32(_mm_cvttps_epi32(s[2]), _mm_setzero_si128());
            const __m128i xzxz = _mm_unpacklo_epi16(xy, z0), y0y0 = _mm_unpackhi_epi16(xy, z0);
            const __m128i first = _mm_unpacklo_epi16(xzxz, y0y0), second = _mm_unpackhi_epi16(xzxz, y0y0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kVertexSize * size_t{index[i]}), first);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kVertexSize * size_t{index[i + 1]}),
                             _mm_unpackhi_epi64(first, first));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kVertexSize * size_t{index[i + 2]}), second);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kVertexSize * size_t{index[i + 3]}),
                             _mm_unpackhi_epi64(second, second));
            continue;
        }
        float px[4], py[4], pz[4];
        _mm_storeu_ps(px, p[0]);
        _mm_storeu_ps(py, p[1]);
        _mm_storeu_ps(pz, p[2]);
        for (int k = 0; k < 4; ++k) {
            const float q[3] = {px[k], py[k], pz[k]};
            encodeRecord(q, out + kVertexSize * size_t{index[i + static_cast<size_t>(k)]}, clamped);
        }
    }
#endif
    for (; i < n; ++i) {
        const float in[3] = {xs[i], ys[i], zs[i]};
        transformAndEncode(m, in, out + kVertexSize * size_t{index[i]}, clamped);
    }
}

}  // namespace fast

// ---- Normals ----

// Normals are two bytes: the high byte is the latitude, the low byte the longitude, each an angle
// of byte x 2 pi / 256; the engine decodes (cos lat sin lng, sin lat sin lng, cos lng).
void decodeNormal(uint16_t encoded, float out[3]);
// The encoding whose decoded direction is closest to (x, y, z); a zero vector gives (0, 0, 1).
uint16_t encodeNormal(double x, double y, double z);
// The same, given length = std::sqrt(x * x + y * y + z * z) computed so (by a caller that has it).
uint16_t encodeNormal(double x, double y, double z, double length);

// ---- Reading ----
//
// Every reader gives zeros (or stops short) where the field reaches past the bytes, so any bytes
// are safe to read.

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
inline uint16_t readU16(std::span<const uint8_t> bytes, uint64_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
inline int16_t readI16(std::span<const uint8_t> bytes, uint64_t offset) {
    return static_cast<int16_t>(readU16(bytes, offset));
}
inline float readF32(std::span<const uint8_t> bytes, uint64_t offset) {
    return std::bit_cast<float>(readU32(bytes, offset));
}
// A NUL-terminated text of a fixed field; stops at the field's end (or the bytes') without a NUL.
inline std::string readName(std::span<const uint8_t> bytes, uint64_t offset, uint32_t fieldSize) {
    std::string out;
    for (uint64_t i = offset; i < offset + fieldSize && i < bytes.size() && bytes[i] != 0; ++i)
        out.push_back(static_cast<char>(bytes[i]));
    return out;
}

// The records at offset, as putHeader, putFrame and putSurfaceHeader lay them out.
Header readHeader(std::span<const uint8_t> bytes, uint64_t offset = 0);
Frame readFrame(std::span<const uint8_t> bytes, uint64_t offset);
Tag readTag(std::span<const uint8_t> bytes, uint64_t offset);
SurfaceHeader readSurfaceHeader(std::span<const uint8_t> bytes, uint64_t offset);

// ---- Names as the engine keeps them ----

// The name the engine keeps for a surface: lowercased, and a trailing "_X" cut off.
inline std::string engineSurfaceName(std::string_view name) {
    std::string out = lowerAscii(name);
    if (out.size() > 2 && out[out.size() - 2] == '_') out.resize(out.size() - 2);
    return out;
}

}  // namespace tess::md3
