#pragma once
// An IQM model as plain data, ready to be laid out as a file: joints with their bind pose, meshes
// with their vertices and triangles, every frame's joint poses, the animations that name ranges of
// frames, and every frame's bounds. Whoever builds one (the export, a test) knows nothing of the
// file's layout; iqm/iqm_writer.h turns it into bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "iqm/iqm_format.h"

namespace tess::iqm {

// A joint's place relative to its parent's: the joint's frame is scaled, turned by the unit
// quaternion (x, y, z, w), then moved by the translation.
struct Transform {
    float translate[3] = {};
    float rotate[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
};

struct ModelJoint {
    std::string name;
    int32_t parent = -1;  // an earlier joint, or -1
    Transform bind;
};

struct ModelVertex {
    float position[3] = {};
    float normal[3] = {0, 0, 1};
    float tangent[4] = {1, 0, 0, 1};  // x, y, z and the bitangent's sign
    float texCoord[2] = {};
    // Up to four joints, the largest weight first; unused places have weight 0. Weights are
    // fractions of 255 and sum to 255.
    uint8_t blendIndexes[4] = {};
    uint8_t blendWeights[4] = {255, 0, 0, 0};
};

struct ModelMesh {
    std::string name;      // matched against a skin's lines
    std::string material;  // the shader it is drawn with
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> triangles;  // three indices into this mesh's vertices each
};

struct ModelAnim {
    std::string name;
    uint32_t firstFrame = 0, frameCount = 0;
    float rate = 0;
    bool loop = false;
};

struct Model {
    std::vector<ModelJoint> joints;
    std::vector<ModelMesh> meshes;
    uint32_t frameCount = 0;
    std::vector<Transform> poses;  // frame after frame, one per joint (frameCount x joints)
    std::vector<ModelAnim> anims;
    std::vector<Bounds> bounds;    // one per frame, or none
    std::string comment;
};

}  // namespace tess::iqm
