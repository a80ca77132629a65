/*
 * Gives a test two independent views of one model. parseMd3 decodes exported bytes into plain
 * vectors, while literalFrames poses the document through AnimationState at the times
 * plainSampleTimes computes. Both put frames in sequence order, so frame f of one can be compared
 * with frame f of the other once float positions have gone through quantised.
 */
#pragma once
// Helpers of the game-ready tests: reading MDX bytes as the programs do, reading an MD3 image back
// into plain arrays, and the poses the literal posing gives at the plain export's sample times.
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "md3/md3_format.h"
#include "model/mdx_document.h"

namespace tess::test {

inline std::shared_ptr<const MdxDocument> load(const std::vector<uint8_t>& bytes) {
    return readMdxDocument(bytes).document;
}

struct ParsedFrame {
    std::array<float, 3> minimum, maximum, origin;
    float radius;
    std::string name;
};

struct ParsedSurface {
    std::string name;
    int32_t frames = 0, vertexCount = 0;
    std::vector<std::string> shaders;
    std::vector<std::array<int32_t, 3>> triangles;  // as stored (reversed winding)
    std::vector<std::array<float, 2>> st;
    std::vector<std::array<int16_t, 3>> xyz;  // frame-major
    std::vector<uint16_t> normals;

    // With 11 vertices per frame, vertex 3 of frame 2 is entry 2 * 11 + 3 = 25. The index is not
    // checked, so both arguments must lie inside the surface.
    const std::array<int16_t, 3>& at(int32_t frame, int32_t vertex) const {
        return xyz[static_cast<size_t>(frame * vertexCount + vertex)];
    }
    uint16_t normalAt(int32_t frame, int32_t vertex) const {
        return normals[static_cast<size_t>(frame * vertexCount + vertex)];
    }
};

struct ParsedMd3 {
    std::string name;
    int32_t frameCount = 0;
    std::vector<ParsedFrame> frames;
    std::vector<ParsedSurface> surfaces;
};

// Reads a file the game-ready export wrote (well-formed: the checker covers malformed ones).
inline ParsedMd3 parseMd3(std::span<const uint8_t> b) {
    using namespace md3;
    ParsedMd3 out;
    out.name = readName(b, 8, kNameSize);
    out.frameCount = readI32(b, 76);
    const int32_t surfaces = readI32(b, 84);
    const uint32_t ofsFrames = readU32(b, 92);
    for (int32_t f = 0; f < out.frameCount; ++f) {
        // Widened to 64 bits before multiplying, so a high frame number cannot wrap the offset.
        const uint64_t at = ofsFrames + uint64_t{kFrameSize} * static_cast<uint64_t>(f);
        ParsedFrame& fr = out.frames.emplace_back();
        for (int k = 0; k < 3; ++k) {
            fr.minimum[k] = readF32(b, at + 4 * k);
            fr.maximum[k] = readF32(b, at + 12 + 4 * k);
            fr.origin[k] = readF32(b, at + 24 + 4 * k);
        }
        fr.radius = readF32(b, at + 36);
        fr.name = readName(b, at + 40, kFrameNameSize);
    }
    // From here on, at is the start of the current surface, and the offsets read from its header
    // count from there, not from the start of the file.
    uint64_t at = readU32(b, 100);
    for (int32_t s = 0; s < surfaces; ++s) {
        ParsedSurface& sf = out.surfaces.emplace_back();
        sf.name = readName(b, at + 4, kNameSize);
        sf.frames = readI32(b, at + 72);
        const int32_t shaders = readI32(b, at + 76);
        sf.vertexCount = readI32(b, at + 80);
        const int32_t triangles = readI32(b, at + 84);
        const uint64_t tri = at + readU32(b, at + 88), shd = at + readU32(b, at + 92);
        const uint64_t st = at + readU32(b, at + 96), xyz = at + readU32(b, at + 100);
        // Shader records lie 68 bytes apart, and only the name at the front of each is kept.
        for (int32_t k = 0; k < shaders; ++k) sf.shaders.push_back(readName(b, shd + 68 * static_cast<uint64_t>(k), kNameSize));
        for (int32_t t = 0; t < triangles; ++t) {
            const uint64_t p = tri + 12 * static_cast<uint64_t>(t);
            sf.triangles.push_back({readI32(b, p), readI32(b, p + 4), readI32(b, p + 8)});
        }
        for (int32_t v = 0; v < sf.vertexCount; ++v)
            sf.st.push_back({readF32(b, st + 8 * static_cast<uint64_t>(v)), readF32(b, st + 8 * static_cast<uint64_t>(v) + 4)});
        // One run covers all frames: every vertex of frame 0, then of frame 1, and so on, which is
        // the order at() and normalAt() index by.
        for (int64_t i = 0; i < int64_t{sf.vertexCount} * sf.frames; ++i) {
            const uint64_t p = xyz + 8 * static_cast<uint64_t>(i);
            sf.xyz.push_back({readI16(b, p), readI16(b, p + 2), readI16(b, p + 4)});
            // The normal fills the last two of the 8 bytes, low byte first.
            sf.normals.push_back(static_cast<uint16_t>(b[p + 6] | b[p + 7] << 8));
        }
        // The header's own end offset leads to the next surface, so surfaces can only be read in
        // file order.
        at += readU32(b, at + 104);
    }
    return out;
}

// The sample times of the plain export for one sequence, with at least one frame.
inline std::vector<int32_t> plainSampleTimes(int32_t start, int32_t end) {
    // Subtracting as doubles keeps extreme int32 bounds from overflowing.
    const double duration = static_cast<double>(end) - start;
    // 15 frames per second, rounded down: 600 ms gives 9 frames, 500 ms gives 7.
    int64_t count = static_cast<int64_t>(duration * 15 * 0.001);
    if (count < 1) count = 1;
    std::vector<int32_t> times;
    for (int64_t j = 0; j < count; ++j) {
        // Dividing by count - 1 puts the last sample exactly on the end time. A single frame takes
        // the start, which also avoids dividing by zero.
        const double t = count == 1 ? start : (static_cast<double>(j) / (static_cast<double>(count) - 1.0)) * duration + start;
        times.push_back(static_cast<int32_t>(static_cast<float>(t)));
    }
    return times;
}

// What the literal posing gives for every sequence's frames, one after another: for each frame
// the posed vertices of every geoset (positions and colours).
inline std::vector<std::vector<std::vector<GeosetVertex>>> literalFrames(AnimationState& model,
                                                                         const std::vector<int32_t>& sequences) {
    std::vector<std::vector<std::vector<GeosetVertex>>> frames;
    // The caller's setting is put back at the end, so a test can pass in a state whose setting it
    // checks itself.
    const int32_t saved = model.visibilityAnimationEnabled;
    model.visibilityAnimationEnabled = 1;
    for (int32_t s : sequences) {
        const Sequence& seq = model.document().sequences[static_cast<size_t>(s)];
        model.selectSequence(s);
        for (int32_t t : plainSampleTimes(seq.start, seq.end)) {
            model.poseAtTime(t);
            // Stores a copy, because the next pose overwrites model.vertices.
            frames.push_back(model.vertices);
        }
    }
    model.visibilityAnimationEnabled = saved;
    return frames;
}

// 64 steps per unit, cut toward zero: 1.5 becomes 96 and -0.01 becomes 0. The clamp comes before
// the cast, since converting an out-of-range double to int16_t is undefined.
inline std::array<int16_t, 3> quantised(const float p[3], double scale = 1.0) {
    std::array<int16_t, 3> q{};
    for (int k = 0; k < 3; ++k) {
        double v = std::trunc(static_cast<double>(p[k]) * scale * 64.0);
        v = std::fmin(32767.0, std::fmax(-32768.0, v));
        q[static_cast<size_t>(k)] = static_cast<int16_t>(v);
    }
    return q;
}

}  // namespace tess::test
