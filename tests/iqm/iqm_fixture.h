#pragma once
// A small, well-formed IQM model for the format's tests: a root joint and an arm that turns about
// z over three frames, two meshes (a quad on the root, a triangle on the arm), one animation, and
// bounds that hold every frame's vertices with room to spare.
#include <cmath>

#include "iqm/iqm_model.h"

namespace tess::test {

inline iqm::Model smallIqm() {
    iqm::Model m;
    m.joints = {{"root", -1, {}}, {"arm", 0, {}}};
    m.joints[1].bind.translate[0] = 2;
    const auto vertex = [](float x, float y, uint8_t joint) {
        iqm::ModelVertex v;
        v.position[0] = x, v.position[1] = y;
        v.texCoord[0] = x / 4, v.texCoord[1] = y / 4;
        v.blendIndexes[0] = joint;
        return v;
    };
    m.meshes.push_back({"body", "models/test/body.tga", {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0)}, {0, 1, 2, 0, 2, 3}});
    m.meshes.push_back({"arm", "models/test/arm.tga", {vertex(2, 0, 1), vertex(3, 0, 1), vertex(3, 1, 1)}, {0, 1, 2}});
    m.frameCount = 3;
    for (uint32_t f = 0; f < m.frameCount; ++f) {
        iqm::Transform root, arm = m.joints[1].bind;
        const float half = 0.25f * static_cast<float>(f);  // half the turn about z
        arm.rotate[2] = std::sin(half), arm.rotate[3] = std::cos(half);
        m.poses.push_back(root);
        m.poses.push_back(arm);
        m.bounds.push_back({{-5, -5, -5}, {5, 5, 5}, 7.1f, 8.7f});
    }
    m.anims = {{"Stand", 0, 3, 15, true}};
    return m;
}

}  // namespace tess::test
