#pragma once
// The values of the game-ready export's vertex frames: when frames are sampled, how positions are
// scaled and quantised, and how normals follow their bone.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "math/d3dx_types.h"
#include "md3/md3_format.h"

namespace tess::md3 {

inline constexpr int32_t kFramesPerSecond = 15;

// One vertex in one frame, as it goes into the file.
struct VertexSample {
    int16_t xyz[3];
    uint16_t normal;
};

// One exported geoset: what the survey of every frame found (which triangles' corners are hidden
// apart, which frames hide it) and what posing gave for the frame being written.
struct GeosetFrames {
    int32_t geoset = 0;
    size_t run = 0;  // what of the geoset it draws: into the export's DrawPlan
    size_t vertexCount = 0;
    std::vector<int32_t> corners;       // the geoset's usable triangles, three vertex indices each
    std::vector<uint8_t> used;          // per vertex: a corner of one of them
    bool trianglesLeftOut = false;      // a frame hook kept only some of them (a player's part)
    // From the survey: per triangle of corners, 1 when its corners are not hidden in the same frames;
    // per frame, whether none (0), all (1) or some (2) of the vertices are hidden. Both empty when no
    // vertex is ever hidden.
    std::vector<uint8_t> mixed;
    std::vector<uint8_t> visibility;
    // The frame being written: vertex v at v; hidden empty when no vertex is ever hidden.
    std::vector<VertexSample> samples;
    std::vector<uint8_t> hidden;
};

// The plain export's sampling: F = duration x 15 / 1000 (truncated later, at least one frame
// here); frame j at j / (F - 1) x duration + start, rounded to float, then truncated to whole
// milliseconds; a single frame samples the start.
// Another rate samples the same way with its own count.
double exactFrameCount(int32_t start, int32_t end, double framesPerSecond = kFramesPerSecond);
int32_t sampleTime(int32_t start, int32_t end, int64_t frameCount, int64_t frame);

// Positions times the scale times 64, truncated toward zero and clamped to 16 bits (never
// wrapped), keeping count of what did not fit.
struct Quantiser {
    double scale = 1;
    int32_t clamped = 0;    // finite values beyond the field
    int32_t nonFinite = 0;  // infinities and NaNs that posing produced: NaN gives 0
    double maxPositive = 0, maxNegative = 0;  // of the finite values, unscaled

    int16_t operator()(float value) {
        // Inside the field, the common case, without a branch for the rare ones.
        const double q = std::trunc(static_cast<double>(value) * scale * kXyzScale);
        if (q <= 32767 && q >= -32768) {
            const double v = value;
            maxPositive = v > maxPositive ? v : maxPositive;
            maxNegative = -v > maxNegative ? -v : maxNegative;
            return static_cast<int16_t>(q);
        }
        return outside(value);
    }

private:
    int16_t outside(float value);
};

// What positions did in a pass: those of vertices drawn in their frame, per plan (sequence) of the
// export, and those of the rest (collapsed there, or in no triangle), whose clamping loses nothing.
struct SampleFigures {
    std::vector<Quantiser> drawn;  // per plan
    Quantiser hidden;

    SampleFigures(double scale, size_t plans) : drawn(plans, Quantiser{.scale = scale}), hidden{.scale = scale} {}
    void add(const SampleFigures& other);
    // The plans' figures together, but for those of `except`.
    Quantiser allDrawn(std::span<const size_t> except = {}) const;
};

// The largest scale, to four significant digits and rounded down, that clamps none of the values
// (maxPositive and maxNegative as a Quantiser found them); 0 when any scale would do.
double largestUnclampedScale(double maxPositive, double maxNegative);

// The bind normal turned as the surface around it turns with the bone matrix m (row vectors,
// p' = p x m), encoded; without a matrix the bind normal itself.
uint16_t posedNormal(const float normal[3], const D3DXMATRIX* m);

// What posedNormal takes from a matrix, so that the vertices one matrix moves share it:
// turnedNormal(n, normalTurn(m)) == posedNormal(n, &m).
struct NormalTurn {
    double row[3][3];
    double cofactor[3][3];
    double sign;
};
NormalTurn normalTurn(const D3DXMATRIX& m);
uint16_t turnedNormal(const float normal[3], const NormalTurn& t);

// The last turn made for each vertex group, kept while the group's matrix stays the same (its 3x3
// part bit for bit): every vertex of a group has its node's matrix once the node has settled.
class NormalTurns {
public:
    const NormalTurn& of(uint8_t group, const D3DXMATRIX& m);

private:
    struct Entry {
        float key[9];
        bool filled = false;
        NormalTurn turn;
    };
    Entry entries_[256];
};

}  // namespace tess::md3
