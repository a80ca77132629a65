/*
 * Decodes an IQM file into plain structures and computes where a frame puts a vertex. readRefIqm
 * unpacks all channels of all frames at once; worlds and bindWorlds turn them into matrices
 * through refTransform, and posed combines the two for one vertex. Offsets, counts and joint
 * indexes are used as the file gives them, so the input has to be well-formed. Parents must come
 * before their children, because the matrices are built in a single pass over the joints.
 */
#pragma once
// An IQM file read back for tests, and posed by a small skinning of its own: each joint's matrix is
// its parent's times translate x rotate x scale, a vertex moves by the sum of its joints' matrices
// times their inverse bind matrices, weighted. In double precision, apart from the library's
// skinning, so that a test compares the export with an independent reading of what it wrote.
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "io/little_endian.h"
#include "iqm/iqm_format.h"

namespace tess::test {

// An affine transform, identity by default, that acts on column vectors: a is the 3 by 3 part and
// t is added after it. In a product the right operand therefore acts first.
struct RefMatrix {
    double a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {};

    RefMatrix operator*(const RefMatrix& o) const {
        RefMatrix r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) r.a[i][j] = a[i][0] * o.a[0][j] + a[i][1] * o.a[1][j] + a[i][2] * o.a[2][j];
            r.t[i] = a[i][0] * o.t[0] + a[i][1] * o.t[1] + a[i][2] * o.t[2] + t[i];
        }
        return r;
    }
    std::array<double, 3> operator()(const std::array<double, 3>& p) const {
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i) r[static_cast<size_t>(i)] = a[i][0] * p[0] + a[i][1] * p[1] + a[i][2] * p[2] + t[i];
        return r;
    }
    // Divides the cofactors by the determinant, so a must not be singular; a joint scaled to zero
    // has no inverse. Only bind matrices are inverted here, never those of a frame.
    RefMatrix inverse() const {
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        RefMatrix r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Rows and columns are swapped, which gives the transpose an inverse needs, and
                // stepping cyclically modulo 3 makes the signs come out right. For i 0 and j 1 the
                // entry is (a[2][1] * a[0][2] - a[2][2] * a[0][1]) / det.
                const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
                r.a[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
            }
        // From p = a x + t follows x = inverse(a) p - inverse(a) t, so the new translation needs
        // the finished inverse of a.
        for (int i = 0; i < 3; ++i) r.t[i] = -(r.a[i][0] * t[0] + r.a[i][1] * t[1] + r.a[i][2] * t[2]);
        return r;
    }
};

// translate x rotate (x, y, z, w, normalised) x scale.
inline RefMatrix refTransform(const float* translate, const float* rotate, const float* scale) {
    // Rotations decoded from 16-bit steps are rarely of exact unit length, and the matrix below
    // would scale by the error. A quaternion of all zeros would divide by zero.
    const double n = std::sqrt(double{rotate[0]} * rotate[0] + double{rotate[1]} * rotate[1] + double{rotate[2]} * rotate[2] + double{rotate[3]} * rotate[3]);
    const double x = rotate[0] / n, y = rotate[1] / n, z = rotate[2] / n, w = rotate[3] / n;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    RefMatrix m;
    for (int i = 0; i < 3; ++i) {
        // Each column is multiplied by its own factor, so the scale acts along the joint's axes
        // before the rotation.
        for (int j = 0; j < 3; ++j) m.a[i][j] = r[i][j] * scale[j];
        m.t[i] = translate[i];
    }
    return m;
}

// parent is an index into RefIqm::joints, or -1 for a root. The transform is the bind pose
// relative to the parent and has no values until readRefIqm fills it.
struct RefJoint {
    std::string name;
    int32_t parent = -1;
    float translate[3], rotate[4], scale[3];
};
// weights are in 255ths and go slot by slot with joints, whose entries are indexes into
// RefIqm::joints.
struct RefVertex {
    std::array<double, 3> position;
    std::array<uint8_t, 4> joints, weights;
};
struct RefMesh {
    std::string name, material;
    std::vector<RefVertex> vertices;
};
struct RefAnim {
    std::string name;
    uint32_t first, frames;
    float rate;
    bool loop;
};

struct RefIqm {
    std::vector<RefJoint> joints;
    std::vector<RefMesh> meshes;
    std::vector<RefAnim> anims;
    uint32_t frames = 0;
    std::vector<std::vector<float>> channels;  // per frame, per joint: its 10 decoded channels

    int32_t joint(const std::string& name) const {
        for (size_t j = 0; j < joints.size(); ++j)
            if (joints[j].name == name) return static_cast<int32_t>(j);
        return -1;
    }
    // The pointer leads into meshes, so it holds only while this object lives and the list is
    // unchanged; null means no mesh has that name.
    const RefMesh* mesh(const std::string& name) const {
        for (const RefMesh& m : meshes)
            if (m.name == name) return &m;
        return nullptr;
    }
    // A joint's 10 channels (translate, rotate, scale) in a frame.
    const float* pose(uint32_t frame, size_t joint) const { return channels[frame].data() + 10 * joint; }

    // Each joint's world matrix in the frame.
    std::vector<RefMatrix> worlds(uint32_t frame) const {
        std::vector<RefMatrix> w(joints.size());
        for (size_t j = 0; j < joints.size(); ++j) {
            const float* c = pose(frame, j);
            const RefMatrix local = refTransform(c, c + 3, c + 7);
            // If a parent came later, its entry would still be the identity and the child would
            // silently lose the parent's motion.
            w[j] = joints[j].parent < 0 ? local : w[static_cast<size_t>(joints[j].parent)] * local;
        }
        return w;
    }
    std::vector<RefMatrix> bindWorlds() const {
        std::vector<RefMatrix> w(joints.size());
        for (size_t j = 0; j < joints.size(); ++j) {
            const RefMatrix local = refTransform(joints[j].translate, joints[j].rotate, joints[j].scale);
            w[j] = joints[j].parent < 0 ? local : w[static_cast<size_t>(joints[j].parent)] * local;
        }
        return w;
    }
    // Where the frame puts a vertex.
    std::array<double, 3> posed(uint32_t frame, const RefVertex& v) const {
        // Both sets of matrices are built anew for each vertex, which is slow but keeps no state
        // between calls.
        const std::vector<RefMatrix> w = worlds(frame), b = bindWorlds();
        std::array<double, 3> out{};
        for (size_t k = 0; k < 4; ++k) {
            if (v.weights[k] == 0) continue;
            // The inverse bind matrix takes the vertex into the joint's own space and the frame's
            // matrix brings it back out. With a joint bound at (2, 0, 0) and turned a quarter
            // about z, a vertex at (3, 0, 0) becomes (1, 0, 0) and then (2, 1, 0).
            const std::array<double, 3> p = (w[v.joints[k]] * b[v.joints[k]].inverse())(v.position);
            for (size_t i = 0; i < 3; ++i) out[i] += v.weights[k] / 255.0 * p[i];
        }
        return out;
    }
};

inline RefIqm readRefIqm(std::span<const uint8_t> b) {
    using namespace iqm;
    RefIqm out;
    const Header h = readHeader(b);
    // Names are offsets into the text block, and the length passed on is what remains of that
    // block, so an offset must not exceed textCount.
    const auto text = [&](uint32_t at) { return le::readText(b, uint64_t{h.textOffset} + at, h.textCount - at); };
    for (uint32_t j = 0; j < h.jointCount; ++j) {
        const Joint joint = readJoint(b, h.jointOffset + uint64_t{kJointSize} * j);
        RefJoint& r = out.joints.emplace_back();
        r.name = text(joint.name), r.parent = joint.parent;
        for (int k = 0; k < 3; ++k) r.translate[k] = joint.translate[k], r.scale[k] = joint.scale[k];
        for (int k = 0; k < 4; ++k) r.rotate[k] = joint.rotate[k];
    }
    std::vector<Pose> poses;
    // One pose describes one joint's channels, and pose() finds them by joint index, so there must
    // be as many poses as joints.
    for (uint32_t j = 0; j < h.poseCount; ++j) poses.push_back(readPose(b, h.poseOffset + uint64_t{kPoseSize} * j));
    out.frames = h.frameCount;
    uint64_t at = h.frameOffset;
    for (uint32_t f = 0; f < h.frameCount; ++f) {
        std::vector<float>& c = out.channels.emplace_back();
        for (const Pose& p : poses)
            for (uint32_t k = 0; k < kChannels; ++k) {
                float v = p.offset[k];
                // Only channels whose mask bit is set have a value in the frame data, so the
                // position moves on just for those; advancing for the others would shift
                // everything after them. An offset of 1 with a scale of 0.5 and a stored 4 gives
                // 3, while an unstored channel stays at its offset.
                if (p.mask & (1u << k)) v += static_cast<float>(le::readU16(b, at)) * p.scale[k], at += 2;
                c.push_back(v);
            }
    }
    // Arrays are found by type, as their order in the file is free. The reads below assume three
    // floats per position and four bytes each for blend indexes and weights.
    uint32_t positions = 0, indexes = 0, weights = 0;
    for (uint32_t a = 0; a < h.vertexArrayCount; ++a) {
        const VertexArray va = readVertexArray(b, h.vertexArrayOffset + uint64_t{kVertexArraySize} * a);
        if (va.type == kPosition) positions = va.offset;
        if (va.type == kBlendIndexes) indexes = va.offset;
        if (va.type == kBlendWeights) weights = va.offset;
    }
    for (uint32_t m = 0; m < h.meshCount; ++m) {
        const Mesh mesh = readMesh(b, h.meshOffset + uint64_t{kMeshSize} * m);
        RefMesh& r = out.meshes.emplace_back();
        r.name = text(mesh.name), r.material = text(mesh.material);
        // All meshes share the same vertex arrays and each owns a range of them, so v counts
        // through the whole file while r.vertices starts at 0.
        for (uint32_t v = mesh.firstVertex; v < mesh.firstVertex + mesh.vertexCount; ++v) {
            RefVertex& x = r.vertices.emplace_back();
            for (uint32_t k = 0; k < 3; ++k) x.position[k] = le::readF32(b, positions + 12 * uint64_t{v} + 4 * k);
            for (uint32_t k = 0; k < 4; ++k) x.joints[k] = le::readU8(b, indexes + 4 * uint64_t{v} + k), x.weights[k] = le::readU8(b, weights + 4 * uint64_t{v} + k);
        }
    }
    for (uint32_t a = 0; a < h.animCount; ++a) {
        const Anim anim = readAnim(b, h.animOffset + uint64_t{kAnimSize} * a);
        out.anims.push_back({text(anim.name), anim.firstFrame, anim.frameCount, anim.rate, (anim.flags & kLoopFlag) != 0});
    }
    return out;
}

}  // namespace tess::test
