/*
 * Turns MD3 records into bytes and back, and works out sizes and offsets. The put and read
 * functions for the header, frames, tags and surface headers mirror each other at fixed offsets,
 * so a change to one needs the same change in its partner. Sizes saturate instead of overflowing
 * and pass on -1 for a negative count, which leaves a caller one range test to make. Normals are
 * packed as two angles of 256 steps each: encoding searches with float tables, and decoding uses
 * the double ones they are made from.
 */
#include "md3/md3_format.h"

#include <array>
#include <numbers>

namespace tess::md3 {
namespace {

// Stands for "too large to count". It is larger than any real file, so a range test against a
// file's size refuses it.
constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max();

// Sums of block lengths: saturating like blockSize, and -1 stays -1.
int64_t add(int64_t a, int64_t b) {
    // Both are known not to be negative once this has passed, so the subtraction below cannot
    // overflow.
    if (a < 0 || b < 0) return -1;
    return a > kSaturated - b ? kSaturated : a + b;
}

// The four identification bytes; a shorter text is padded with zeros.
void putIdent(uint8_t* out, std::string_view ident) {
    for (size_t i = 0; i < kIdentSize; ++i) out[i] = i < ident.size() ? static_cast<uint8_t>(ident[i]) : 0;
}

// Sines and cosines of a full turn in 256 steps: entry 64 is a quarter turn, 128 a half.
struct AngleTable {
    std::array<double, 256> sine{}, cosine{};
    AngleTable() {
        for (int i = 0; i < 256; ++i) {
            const double a = i * (2.0 * std::numbers::pi / 256.0);
            sine[static_cast<size_t>(i)] = std::sin(a);
            cosine[static_cast<size_t>(i)] = std::cos(a);
        }
    }
};

// Built on first use, once even with several threads. FloatAngles fills itself through this call,
// so the order of construction is always right.
const AngleTable& angles() {
    static const AngleTable table;
    return table;
}

}  // namespace

}  // namespace tess::md3

namespace tess {

// Cuts towards zero to steps of 1/64 unit: 1.99 gives 127, from 127.36. 600 would be 38400 and
// becomes 32767 with clamped set. clamped is overwritten on every call, so a caller watching many
// values has to gather it.
int16_t md3Coordinate(float value, bool& clamped) {
    const double scaled = std::trunc(static_cast<double>(value) * md3::kXyzScale);
    // Written as "not in range" so that NaN counts as clamped too.
    clamped = !(scaled >= -32768.0 && scaled <= 32767.0);
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined, so it
    // has to leave here.
    if (std::isnan(scaled)) return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace tess

namespace tess::md3 {

// Each product is tested by division before it is made. The tests for zero keep the divisions
// valid, and a zero factor gives 0 unless a * b has saturated already.
int64_t blockSize(int64_t a, int64_t b, int64_t c) {
    if (a < 0 || b < 0 || c < 0) return -1;
    if (a != 0 && b > kSaturated / a) return kSaturated;
    const int64_t ab = a * b;
    if (ab != 0 && c > kSaturated / ab) return kSaturated;
    return ab * c;
}

// For a file whose surfaces follow the frame records directly, with no tags between: 10 frames
// give 108 + 560 = 668.
int64_t surfacesOffset(int64_t frames) { return add(kHeaderSize, blockSize(kFrameSize, frames)); }

// Offsets from the surface's own start, in the order header, shader if any, triangles, texture
// coordinates, vertex frames. With a shader, 2 triangles, 4 vertices and 1 frame they are 176, 200
// and 232, and the size is 264. An overflow or a -1 in one part carries through to the size.
SurfaceLayout surfaceLayout(int64_t vertices, int64_t triangles, int64_t frames, bool withShader) {
    SurfaceLayout s;
    s.ofsTriangles = kSurfaceHeaderSize + (withShader ? kShaderSize : 0);
    s.ofsTexCoords = add(s.ofsTriangles, blockSize(kTriangleSize, triangles));
    s.ofsVertices = add(s.ofsTexCoords, blockSize(kTexCoordSize, vertices));
    s.size = add(s.ofsVertices, blockSize(kVertexSize, vertices, frames));
    return s;
}

// A long text is cut to fieldSize - 1 characters so that a zero always ends it, and the rest of
// the field is cleared so no old bytes stay behind. fieldSize must be at least 1.
void putName(uint8_t* out, std::string_view text, uint32_t fieldSize) {
    const size_t n = std::min(text.size(), static_cast<size_t>(fieldSize - 1));
    std::copy_n(text.begin(), n, out);
    std::fill(out + n, out + fieldSize, uint8_t{0});
}

// The caller provides room for all 108 bytes. The name's 64 bytes take up offsets 8 to 71.
void putHeader(uint8_t* out, const Header& h) {
    putIdent(out, h.ident);
    putI32(out + 4, h.version);
    putName(out + 8, h.name, kNameSize);
    putI32(out + 72, h.flags);
    putI32(out + 76, h.frames);
    putI32(out + 80, h.tags);
    putI32(out + 84, h.surfaces);
    putI32(out + 88, h.skins);
    putI32(out + 92, h.ofsFrames);
    putI32(out + 96, h.ofsTags);
    putI32(out + 100, h.ofsSurfaces);
    putI32(out + 104, h.ofsEnd);
}

void putFrame(uint8_t* out, const Frame& f) {
    for (size_t k = 0; k < 3; ++k) {
        putF32(out + 4 * k, f.minimum[k]);
        putF32(out + 12 + 4 * k, f.maximum[k]);
        putF32(out + 24 + 4 * k, f.origin[k]);
    }
    putF32(out + 36, f.radius);
    putName(out + 40, f.name, kFrameNameSize);
}

// The axis is stored row after row, 12 bytes each: axis[1][2] goes to 76 + 12 + 8 = 96. The record
// is 112 bytes.
void putTag(uint8_t* out, const Tag& t) {
    putName(out, t.name, kNameSize);
    for (size_t k = 0; k < 3; ++k) {
        putF32(out + 64 + 4 * k, t.origin[k]);
        for (size_t j = 0; j < 3; ++j) putF32(out + 76 + 12 * k + 4 * j, t.axis[k][j]);
    }
}

// The offsets written here count from the surface's start, not from the file's, as surfaceLayout
// gives them.
void putSurfaceHeader(uint8_t* out, const SurfaceHeader& s) {
    putIdent(out, s.ident);
    putName(out + 4, s.name, kNameSize);
    putI32(out + 68, s.flags);
    putI32(out + 72, s.frames);
    putI32(out + 76, s.shaders);
    putI32(out + 80, s.vertices);
    putI32(out + 84, s.triangles);
    putI32(out + 88, s.ofsTriangles);
    putI32(out + 92, s.ofsShaders);
    putI32(out + 96, s.ofsTexCoords);
    putI32(out + 100, s.ofsVertices);
    putI32(out + 104, s.ofsEnd);
}

void putShader(uint8_t* out, std::string_view name, int32_t index) {
    putName(out, name, kNameSize);
    putI32(out + kNameSize, index);
}

// The record has to fit in b from at on; no test is made here, and checkMd3 makes its own before
// it calls. The same goes for the read functions below.
Header readHeader(std::span<const uint8_t> b, uint64_t at) {
    Header h;
    h.ident = readName(b, at, kIdentSize);
    h.version = readI32(b, at + 4);
    h.name = readName(b, at + 8, kNameSize);
    h.flags = readI32(b, at + 72);
    h.frames = readI32(b, at + 76);
    h.tags = readI32(b, at + 80);
    h.surfaces = readI32(b, at + 84);
    h.skins = readI32(b, at + 88);
    h.ofsFrames = readI32(b, at + 92);
    h.ofsTags = readI32(b, at + 96);
    h.ofsSurfaces = readI32(b, at + 100);
    h.ofsEnd = readI32(b, at + 104);
    return h;
}

Frame readFrame(std::span<const uint8_t> b, uint64_t at) {
    Frame f;
    for (size_t k = 0; k < 3; ++k) {
        f.minimum[k] = readF32(b, at + 4 * k);
        f.maximum[k] = readF32(b, at + 12 + 4 * k);
        f.origin[k] = readF32(b, at + 24 + 4 * k);
    }
    f.radius = readF32(b, at + 36);
    f.name = readName(b, at + 40, kFrameNameSize);
    return f;
}

Tag readTag(std::span<const uint8_t> b, uint64_t at) {
    Tag t;
    t.name = readName(b, at, kNameSize);
    for (size_t k = 0; k < 3; ++k) {
        t.origin[k] = readF32(b, at + 64 + 4 * k);
        for (size_t j = 0; j < 3; ++j) t.axis[k][j] = readF32(b, at + 76 + 12 * k + 4 * j);
    }
    return t;
}

SurfaceHeader readSurfaceHeader(std::span<const uint8_t> b, uint64_t at) {
    SurfaceHeader s;
    s.ident = readName(b, at, kIdentSize);
    s.name = readName(b, at + 4, kNameSize);
    s.flags = readI32(b, at + 68);
    s.frames = readI32(b, at + 72);
    s.shaders = readI32(b, at + 76);
    s.vertices = readI32(b, at + 80);
    s.triangles = readI32(b, at + 84);
    s.ofsTriangles = readI32(b, at + 88);
    s.ofsShaders = readI32(b, at + 92);
    s.ofsTexCoords = readI32(b, at + 96);
    s.ofsVertices = readI32(b, at + 100);
    s.ofsEnd = readI32(b, at + 104);
    return s;
}

// The high byte is the angle around the z axis, the low byte the angle down from it. 0 gives (0,
// 0, 1) and 0x0040 gives (1, 0, 0).
void decodeNormal(uint16_t encoded, float out[3]) {
    const AngleTable& t = angles();
    const size_t lat = encoded >> 8, lng = encoded & 0xFFu;
    out[0] = static_cast<float>(t.cosine[lat] * t.sine[lng]);
    out[1] = static_cast<float>(t.sine[lat] * t.sine[lng]);
    out[2] = static_cast<float>(t.cosine[lng]);
}

namespace {

// atan2 to about 1e-5 radians, a few hundred times finer than the encoding's step (2 pi / 256):
// the nearest-neighbour search below absorbs the rare rounding it moves across a step's middle.
float roughAtan2(float y, float x) {
    // The polynomial holds for ratios from 0 to 1 only, so the smaller size is divided by the
    // larger and the octant is put back afterwards. For y = 1, x = -1 it gives pi/4, which the
    // test of x turns into 3 pi/4.
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = std::max(ax, ay), lo = std::min(ax, ay);
    // Both zero: there is no direction, and the division below would give NaN.
    if (!(hi > 0)) return 0;
    const float a = lo / hi, s = a * a;
    float r = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    if (ay > ax) r = 1.57079633f - r;
    if (x < 0) r = 3.14159265f - r;
    return y < 0 ? -r : r;
}

// Rounded from the double table, so the search below compares against the directions decodeNormal
// will give.
struct FloatAngles {
    std::array<float, 256> sine{}, cosine{};
    FloatAngles() {
        for (size_t i = 0; i < 256; ++i) sine[i] = static_cast<float>(angles().sine[i]), cosine[i] = static_cast<float>(angles().cosine[i]);
    }
};

const FloatAngles& floatAngles() {
    static const FloatAngles table;
    return table;
}

// std::lround for the angles' range (well inside 2^23, where v - trunc(v) is exact), without a
// library call: halves round away from zero.
inline int roundAngle(float v) {
    // 2.5 becomes 3 and -2.5 becomes -3.
    const float whole = std::trunc(v);
    const int away = std::fabs(v - whole) >= 0.5f ? (v < 0 ? -1 : 1) : 0;
    return static_cast<int>(whole) + away;
}

}  // namespace

uint16_t encodeNormal(double x, double y, double z) { return encodeNormal(x, y, z, std::sqrt(x * x + y * y + z * z)); }

// For callers that have the length already. A zero, NaN or infinite length gives 0, the code for
// straight up.
uint16_t encodeNormal(double x, double y, double z, double length) {
    if (!(length > 0) || !std::isfinite(length)) return 0;
    const auto fx = static_cast<float>(x / length), fy = static_cast<float>(y / length), fz = static_cast<float>(z / length);
    constexpr float kStepsPerRadian = static_cast<float>(128.0 / std::numbers::pi);
    // The polar angle as atan2(sin, cos), which the same approximation serves.
    const float sz = std::sqrt(std::max(0.0f, fx * fx + fy * fy));
    const int lng = roundAngle(roughAtan2(sz, fz) * kStepsPerRadian);
    // Runs from -128 to 128, while the polar angle above stays within 0 to 128. (0, -1, 0) gives
    // -64 here and 64 there, and is encoded as 0xC040.
    const int lat = roundAngle(roughAtan2(fy, fx) * kStepsPerRadian);

    // Rounding each angle on its own is not always the nearest direction (the latitude's step
    // shrinks towards the poles), so the neighbours are compared too.
    const FloatAngles& t = floatAngles();
    uint16_t best = 0;
    // Below the dot product of any two unit vectors, so the first candidate is always taken.
    float bestDot = -2;
    for (int dLat = -1; dLat <= 1; ++dLat) {
        // The mask wraps the angle round the circle: -64 becomes 192, and 256 becomes 0.
        const size_t a = static_cast<size_t>((lat + dLat) & 0xFF);
        // The part of the dot product that depends on this angle alone, worked out once for the
        // three polar angles tried with it.
        const float cx = fx * t.cosine[a] + fy * t.sine[a];
        for (int dLng = -1; dLng <= 1; ++dLng) {
            const size_t b = static_cast<size_t>((lng + dLng) & 0xFF);
            const float dot = cx * t.sine[b] + fz * t.cosine[b];
            // The largest dot product is the smallest angle to the wanted normal. On a tie the
            // first candidate stays: (0, 0, 1) becomes 0xFF00 and not 0, as the step below is
            // tried first, and both decode to straight up.
            if (dot > bestDot) {
                bestDot = dot;
                best = static_cast<uint16_t>(a << 8 | b);
            }
        }
    }
    return best;
}

}  // namespace tess::md3
