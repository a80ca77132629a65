/*
 * Adds up the hunk bytes each renderer takes for a model. dataBytes sums the arrays of the model's
 * one block; iqmHunkUse adds the record at its head, the file read and, for opengl2, the vertex
 * buffer records. The sums go through times and plus, which stop at kMax, so absurd counts give a
 * huge figure and not a negative one.
 */
#include "iqm/iqm_engine_budget.h"

#include <algorithm>
#include <limits>

#include "export/engine_memory.h"

namespace tess::iqm {
namespace {

// A quarter of the range, so two capped values can be added before plus clamps the sum.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 4;

int64_t times(int64_t a, int64_t b) {
    // Negative counts become 0, and the division finds an overflow before the product is made.
    a = std::max<int64_t>(a, 0), b = std::max<int64_t>(b, 0);
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}
int64_t plus(int64_t a, int64_t b) { return std::min(kMax, a + b); }

// Sizes of the renderers' records on a 64-bit build.
constexpr int64_t kIqmDataOpengl1 = 160, kIqmDataOpengl2 = 176;
constexpr int64_t kSurfaceRecord = 112;     // srfIQModel_t
constexpr int64_t kVaoSurfaceRecord = 40;   // srfVaoIQModel_t, all of a model's in one block
constexpr int64_t kVaoRecord = 480;         // vao_t, one block per mesh

// R_LoadIQM's one allocation, without the record at its head.
int64_t dataBytes(const HunkFigures& f, bool tangents) {
    int64_t size = 0;
    if (f.meshes > 0) {
        size = plus(size, times(f.meshes, kSurfaceRecord));
        size = plus(size, times(f.triangles, 12));
        size = plus(size, times(f.vertices, 12 + 8 + 12));
        if (tangents) size = plus(size, times(f.vertices, 16));
        if (f.colors) size = plus(size, times(f.vertices, 4));
        // Vertices share blends: 1000 vertices with 50 distinct byte-weighted ones take 4000 + 400
        // bytes.
        if (f.blended && f.influences > 0) {
            size = plus(size, times(f.vertices, 4));
            size = plus(size, times(f.influences, 4 + (f.floatWeights ? 16 : 4)));
        }
    }
    if (f.joints > 0) size = plus(plus(size, f.jointNameBytes), times(f.joints, 4 + 48 + 48));
    if (f.poses > 0) size = plus(size, times(times(f.poses, f.frames), 40));
    if (f.bounds)
        size = plus(size, times(f.frames, 24));
    else if (f.meshes > 0 && f.frames == 0)
        size = plus(size, 24);
    return size;
}

}  // namespace

IqmHunkUse iqmHunkUse(const HunkFigures& f) {
    const int64_t common = plus(engine::fileReadBytes(f.fileSize), engine::kModelRecordBytes);
    IqmHunkUse use;
    use.opengl1 = plus(common, engine::hunkBlock(plus(kIqmDataOpengl1, dataBytes(f, false))));
    use.opengl2 = plus(common, engine::hunkBlock(plus(kIqmDataOpengl2, dataBytes(f, true))));
    if (f.meshes > 0)
        use.opengl2 = plus(use.opengl2, plus(engine::hunkBlock(times(f.meshes, kVaoSurfaceRecord)), times(f.meshes, kVaoRecord)));
    return use;
}

}  // namespace tess::iqm
