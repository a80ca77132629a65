#pragma once
// IQM skinning as ioquake3 computes it, in single precision and in its order of operations: a
// joint's matrix is diag(scale) x rotation with the translation beside it (its rows are scaled:
// the joint turns first, then scales along its parent's axes), the bind matrices are built in
// joint order from each parent's, and a frame's skinning matrix of joint j is
// world(parent) x local(j) x inverseBind(j). The checker poses files with it; the export checks
// its joints against it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "iqm/iqm_model.h"

namespace tess::iqm {

// Three rows of a 4x4 matrix whose last row is (0 0 0 1): p' = M p for column vectors.
using Matrix34 = std::array<float, 12>;

Matrix34 identity34();
Matrix34 multiply34(const Matrix34& a, const Matrix34& b);
// The engine's inverse: the transpose with each row divided by its squared length, right for
// rotations with a scale along each axis.
Matrix34 invert34(const Matrix34& m);
// The engine's JointToMatrix of a rotation it has normalised.
Matrix34 jointMatrix(const Transform& t);
// q / |q|; (0, 0, 0, -1) for a zero quaternion, as the engine's QuatNormalize2.
void normaliseQuaternion(const float in[4], float out[4]);

class EngineSkeleton {
public:
    // parents: each joint's, in file order (a parent at or after its joint reads the zero matrix the
    // engine's hunk holds there); bind: each joint's bind transform.
    EngineSkeleton(std::span<const int32_t> parents, std::span<const Transform> bind);

    size_t size() const { return parents_.size(); }
    const Matrix34& bindMatrix(size_t joint) const { return bind_[joint]; }

    // One frame's poses (one per joint) to each joint's skinning matrix (what moves a bind-pose
    // vertex) and its world matrix (what R_LerpTag returns for a tag of that name).
    void pose(std::span<const Transform> poses, std::span<Matrix34> skinning, std::span<Matrix34> world) const;

private:
    std::vector<int32_t> parents_;
    std::vector<Matrix34> bind_, inverseBind_;
};

// A vertex's blend of skinning matrices as RB_IQMSurfaceAnim forms it: weights (of 255) from the
// first until one is zero; the identity when the first is zero.
Matrix34 blendMatrix(std::span<const Matrix34> skinning, const uint8_t indexes[4], const uint8_t weights[4]);

void transformPoint34(const Matrix34& m, const float in[3], float out[3]);

}  // namespace tess::iqm
