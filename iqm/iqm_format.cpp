/*
 * Converts the IQM records between structs and their little-endian file bytes, one put and one
 * read function per record. The put functions write through a bare pointer, so the caller must
 * supply the record's full size there, while the read functions take the whole file as a span plus
 * an offset into it. Each pair repeats the same field offsets by hand, so a layout change has to
 * be made in both. Values pass through as they are: comparing magic, version, counts or offsets
 * with the engines' limits is left to the caller.
 */
#include "iqm/iqm_format.h"

#include <algorithm>
#include <array>

#include "io/little_endian.h"

namespace tess::iqm {
namespace {

using le::putF32;
using le::putI32;
using le::putU32;
using le::readF32;
using le::readI32;
using le::readU32;

// The header's 27 numbers after the magic, in file order.
constexpr std::array<uint32_t Header::*, 27> kHeaderFields = {
    &Header::version,          &Header::fileSize,        &Header::flags,           &Header::textCount,
    &Header::textOffset,       &Header::meshCount,       &Header::meshOffset,      &Header::vertexArrayCount,
    &Header::vertexCount,      &Header::vertexArrayOffset, &Header::triangleCount, &Header::triangleOffset,
    &Header::adjacencyOffset,  &Header::jointCount,      &Header::jointOffset,     &Header::poseCount,
    &Header::poseOffset,       &Header::animCount,       &Header::animOffset,      &Header::frameCount,
    &Header::frameChannelCount, &Header::frameOffset,    &Header::boundsOffset,    &Header::commentCount,
    &Header::commentOffset,    &Header::extensionCount,  &Header::extensionOffset};

void putFloats(uint8_t* out, const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) putF32(out + 4 * i, v[i]);
}
// The offset is 64-bit, so a 32-bit offset taken from a file plus a field's displacement cannot
// wrap round to the file's start.
void readFloats(std::span<const uint8_t> b, uint64_t at, float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] = readF32(b, at + 4 * i);
}

}  // namespace

void putHeader(uint8_t* out, const Header& h) {
    // Pads a short magic with zeros and cuts a long one at 16 bytes; the default has 15
    // characters, so its last byte is the NUL.
    for (uint32_t i = 0; i < kMagicSize; ++i) out[i] = i < h.magic.size() ? static_cast<uint8_t>(h.magic[i]) : 0;
    // The table's order alone decides where a field lands: textCount, entry 3, goes to 16 + 4 x 3
    // = 28, and the 27 entries end at 124.
    for (size_t i = 0; i < kHeaderFields.size(); ++i) putU32(out + kMagicSize + 4 * i, h.*kHeaderFields[i]);
}

void putMesh(uint8_t* out, const Mesh& m) {
    const uint32_t v[] = {m.name, m.material, m.firstVertex, m.vertexCount, m.firstTriangle, m.triangleCount};
    for (size_t i = 0; i < 6; ++i) putU32(out + 4 * i, v[i]);
}

void putVertexArray(uint8_t* out, const VertexArray& a) {
    const uint32_t v[] = {a.type, a.flags, a.format, a.size, a.offset};
    for (size_t i = 0; i < 5; ++i) putU32(out + 4 * i, v[i]);
}

void putJoint(uint8_t* out, const Joint& j) {
    putU32(out, j.name);
    putI32(out + 4, j.parent);
    putFloats(out + 8, j.translate, 3);
    putFloats(out + 20, j.rotate, 4);
    putFloats(out + 36, j.scale, 3);
}

void putPose(uint8_t* out, const Pose& p) {
    putI32(out, p.parent);
    putU32(out + 4, p.mask);
    // Ten floats take 40 bytes, so the offsets fill 8 to 47 and the scales 48 to 87.
    putFloats(out + 8, p.offset, kChannels);
    putFloats(out + 48, p.scale, kChannels);
}

void putAnim(uint8_t* out, const Anim& a) {
    putU32(out, a.name);
    putU32(out + 4, a.firstFrame);
    putU32(out + 8, a.frameCount);
    putF32(out + 12, a.rate);
    putU32(out + 16, a.flags);
}

void putBounds(uint8_t* out, const Bounds& b) {
    putFloats(out, b.minimum, 3);
    putFloats(out + 12, b.maximum, 3);
    putF32(out + 24, b.xyRadius);
    putF32(out + 28, b.radius);
}

// Every default in Header is overwritten, so a truncated file yields version 0, not 2.
Header readHeader(std::span<const uint8_t> b) {
    Header h;
    h.magic = le::readText(b, 0, kMagicSize);
    for (size_t i = 0; i < kHeaderFields.size(); ++i) h.*kHeaderFields[i] = readU32(b, kMagicSize + 4 * i);
    return h;
}

Mesh readMesh(std::span<const uint8_t> b, uint64_t at) {
    // The braces fill Mesh by position, so its members must stay declared in file order.
    return {readU32(b, at), readU32(b, at + 4), readU32(b, at + 8), readU32(b, at + 12), readU32(b, at + 16), readU32(b, at + 20)};
}

VertexArray readVertexArray(std::span<const uint8_t> b, uint64_t at) {
    return {readU32(b, at), readU32(b, at + 4), readU32(b, at + 8), readU32(b, at + 12), readU32(b, at + 16)};
}

Joint readJoint(std::span<const uint8_t> b, uint64_t at) {
    Joint j;
    j.name = readU32(b, at);
    j.parent = readI32(b, at + 4);
    readFloats(b, at + 8, j.translate, 3);
    readFloats(b, at + 20, j.rotate, 4);
    readFloats(b, at + 36, j.scale, 3);
    return j;
}

Pose readPose(std::span<const uint8_t> b, uint64_t at) {
    Pose p;
    p.parent = readI32(b, at);
    p.mask = readU32(b, at + 4);
    readFloats(b, at + 8, p.offset, kChannels);
    readFloats(b, at + 48, p.scale, kChannels);
    return p;
}

Anim readAnim(std::span<const uint8_t> b, uint64_t at) {
    return {readU32(b, at), readU32(b, at + 4), readU32(b, at + 8), readF32(b, at + 12), readU32(b, at + 16)};
}

Bounds readBounds(std::span<const uint8_t> b, uint64_t at) {
    Bounds out;
    readFloats(b, at, out.minimum, 3);
    readFloats(b, at + 12, out.maximum, 3);
    out.xyRadius = readF32(b, at + 24);
    out.radius = readF32(b, at + 28);
    return out;
}

std::string modelComment(std::span<const uint8_t> bytes) {
    const Header h = readHeader(bytes);
    return le::readText(bytes, h.commentOffset, h.commentCount);
}

uint32_t componentSize(uint32_t format) {
    switch (format) {
        case kByte:
        case kUbyte: return 1;
        case kInt:
        case kUint:
        case kFloat: return 4;
        // Named formats such as kShort, kHalf and kDouble land here too, so test for 0 before
        // using the result as a stride.
        default: return 0;
    }
}

}  // namespace tess::iqm
