#pragma once
// The memory of a player's Quake III engine (ioquake3, renderers opengl1 and opengl2) that every
// model format shares: the hunk that holds the map and every model, what of it a model may take
// beside a small map, and the share an export keeps to by default.
#include <cstdint>

namespace tess::engine {

// The hunk (com_hunkMegs, 128 MB by default) holds the map and every model. What a model may take
// of the default hunk with a small map loaded (OpenArena's aggressor), measured with MD3 files built
// at the edge: the engine loaded 123,827,136 bytes and refused 124,467,040 in opengl1, loaded
// 116,821,216 and refused 117,900,632 in opengl2 (whose renderer keeps more for itself).
inline constexpr int64_t kDefaultHunkBytes = int64_t{128} << 20;
inline constexpr int64_t kHunkFreeOpengl1 = 124147000;
inline constexpr int64_t kHunkFreeOpengl2 = 117360000;

// An export's default share of it for one model, at the peak of loading in either renderer: what
// leaves a player's default hunk room for a large map beside it.
inline constexpr int64_t kDefaultMemoryBudgetBytes = int64_t{32} << 20;

// The hunk hands out blocks rounded up to 32 bytes.
inline constexpr int64_t hunkBlock(int64_t bytes) { return (bytes + 31) / 32 * 32; }

// A model file is read into temporary hunk memory (with a NUL and a small header) while it loads.
inline constexpr int64_t fileReadBytes(int64_t fileSize) { return hunkBlock(fileSize + 1 + 16); }

// The model_t record every registered model takes.
inline constexpr int64_t kModelRecordBytes = 192;

}  // namespace tess::engine
