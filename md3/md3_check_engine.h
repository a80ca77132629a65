#pragma once
// The part of the MD3 check that predicts a player's engine from a file's figures: renderer
// opengl2's zone limit per surface, the hunk each renderer takes for the model against the
// defaults, a model with nothing to draw, and one whose scale collapsed it to a few units.
#include <cstdint>
#include <string>
#include <vector>

#include "md3/md3_check.h"

namespace tess::md3 {

struct CheckedSurface {
    std::string label;  // "Surface 3 \"mesh3\""
    int64_t vertices = 0, triangles = 0, frames = 0, shaders = 0;
};

struct EngineFigures {
    int64_t fileSize = 0;
    int64_t frames = 0, tags = 0, surfaces = 0;  // as the header gives them
    std::vector<CheckedSurface> checked;
    bool anyPosition = false;
    int32_t lowest[3] = {32767, 32767, 32767}, highest[3] = {-32768, -32768, -32768};  // 1/64 units
};

// Adds the findings and the report's engine figures (hunk use, largest vertex-frames).
void addEngineFindings(const EngineFigures& figures, Md3CheckReport& report);

}  // namespace tess::md3
