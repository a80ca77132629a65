#pragma once
// What a player's Quake III engine (ioquake3, renderers opengl1 and opengl2) can hold of one model,
// and the margins the game-ready export keeps below it. The figures come from the renderers' MD3
// loaders (allocation sizes) and were checked against the engine with files built at the edges
// (tools/engine/budget_edges.sh).
#include <cstdint>

#include "export/engine_memory.h"
#include "export/export_limits.h"

namespace tess::md3 {

using tess::kDefaultFrameBudget;
using tess::kDefaultMaxFrames;

// opengl2 loads a surface through one zone allocation of 28 bytes per vertex-frame plus 8 per
// vertex (its vertex buffer) and, before it, two of 12 per vertex-frame; the zone (com_zoneMegs,
// 48 MB by default) has far less free by then. The engine was found to load 22,960,800 bytes
// (100 vertices x 8,200 frames) and to end on 23,224,792 (999 x 830): kZoneFailBytes lies between.
// The export keeps kZoneVertexFrames per surface, about a quarter below.
inline constexpr int64_t kZoneFailBytes = 23090000;
inline constexpr int64_t kZoneFailVertexFrames = kZoneFailBytes / 28;  // about 825,000
inline constexpr int64_t kZoneVertexFrames = 600000;
inline int64_t zoneBytes(int64_t vertices, int64_t frames) { return 28 * vertices * frames + 8 * vertices; }

// The hunk, what a model may take of it, and the export's default share (export/engine_memory.h).
using engine::kDefaultHunkBytes;
using engine::kDefaultMemoryBudgetBytes;
using engine::kHunkFreeOpengl1;
using engine::kHunkFreeOpengl2;

// What one renderer keeps on the hunk for a model, counting the file's bytes, which the engine
// reads into temporary hunk memory while it loads.
struct HunkUse {
    int64_t opengl1 = 0;  // the file's bytes, copied, beside the temporary copy
    int64_t opengl2 = 0;  // 28 bytes per vertex-frame, 40 per frame, 48 per tag-frame, ... beside it
    int64_t peak() const { return opengl1 > opengl2 ? opengl1 : opengl2; }
};

// For a file of fileSize bytes with these counts (vertices and triangles summed over surfaces).
HunkUse hunkUse(int64_t fileSize, int64_t frames, int64_t tags, int64_t surfaces, int64_t vertices, int64_t triangles,
                int64_t shaders);

}  // namespace tess::md3
