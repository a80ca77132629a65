#pragma once
// What ioquake3's renderers keep on the hunk for an IQM model, from R_LoadIQM's allocation: one
// block for the model's data (its vertex arrays, the blend influences each mesh's vertices share,
// the joints' names, parents and bind matrices, every frame's joint transforms and bounds), beside
// the file read into temporary hunk memory. opengl1 drops the tangents; opengl2 keeps them and a
// vertex buffer record per mesh.
#include <cstdint>

namespace tess::iqm {

struct HunkFigures {
    int64_t fileSize = 0;
    int64_t meshes = 0, vertices = 0, triangles = 0;
    int64_t joints = 0, jointNameBytes = 0;  // names with their NULs
    int64_t poses = 0, frames = 0;
    int64_t influences = 0;  // distinct (indexes, weights) pairs within each mesh, summed
    bool blended = false;    // the vertices carry blend arrays that the engine keeps (joints > 0)
    bool floatWeights = false;
    bool colors = false;
    bool bounds = false;  // the file has per-frame bounds
};

struct IqmHunkUse {
    int64_t opengl1 = 0, opengl2 = 0;
    int64_t peak() const { return opengl1 > opengl2 ? opengl1 : opengl2; }
};

// Saturates instead of wrapping for counts a damaged file may claim.
IqmHunkUse iqmHunkUse(const HunkFigures& figures);

}  // namespace tess::iqm
