#pragma once
// Lays an IQM model out as a file: the header, the text, the meshes and their vertex arrays
// (position, texture coordinate, normal, tangent, and blend indexes and weights when there are
// joints), the triangles, the joints, the poses with every frame's channels, the animations and
// every frame's bounds, each block on a 4-byte boundary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "iqm/iqm_model.h"

namespace tess::iqm {

// The file, or nothing (with why) when the model cannot be one: a count or an offset past what
// 32 bits hold, poses that are not frameCount per joint, a parent that is not an earlier joint, a
// triangle naming a vertex its mesh does not have, or bounds that are not one per frame.
struct WrittenImage {
    std::vector<uint8_t> bytes;
    std::string error;
    int64_t bytesPerFrame = 0;  // what each frame adds: its channels and its bounds
};
WrittenImage writeImage(const Model& model);

}  // namespace tess::iqm
