#include "md3/engine_budget.h"

#include <algorithm>

#include "md3/md3_format.h"

namespace tess::md3 {
namespace {

using engine::hunkBlock;

// a x b saturating (counts come from files).
int64_t times(int64_t a, int64_t b) { return blockSize(a, b); }

}  // namespace

HunkUse hunkUse(int64_t fileSize, int64_t frames, int64_t tags, int64_t surfaces, int64_t vertices, int64_t triangles,
                int64_t shaders) {
    frames = std::max<int64_t>(frames, 0), tags = std::max<int64_t>(tags, 0);
    surfaces = std::max<int64_t>(surfaces, 0), vertices = std::max<int64_t>(vertices, 0);
    triangles = std::max<int64_t>(triangles, 0), shaders = std::max<int64_t>(shaders, 0);
    // The file read into temporary hunk memory, with its header, while the model is loaded.
    const int64_t file = engine::fileReadBytes(fileSize);
    constexpr int64_t kModel = engine::kModelRecordBytes;
    HunkUse use;
    use.opengl1 = file + kModel + hunkBlock(fileSize);
    // opengl2 (R_LoadMD3): mdvModel_t, 40 bytes per frame, 48 per tag and frame, 64 per tag name,
    // 128 per surface record; per surface its shader indexes, 12 bytes per triangle, 28 per
    // vertex-frame (float position, normal and tangent as four shorts each), 8 per texture
    // coordinate, its VAO surface and vao_t. Each allocation is rounded to its block.
    constexpr int64_t kPerSurface = 40 + 512 + 5 * 32;
    const int64_t vertexFrames = times(vertices, frames);
    use.opengl2 = file + kModel + 96 + hunkBlock(times(40, frames)) + hunkBlock(times(48, times(tags, frames))) +
                  hunkBlock(times(64, tags)) + hunkBlock(times(128, surfaces)) + times(4, shaders) + times(12, triangles) +
                  times(28, vertexFrames) + times(8, vertices) + times(kPerSurface, surfaces);
    return use;
}

}  // namespace tess::md3
