#pragma once
// Posing that gives exactly what MdxModel::poseAtTime gives (every posed position and colour, the
// same animationTime and the same key-cursor state afterwards), at a fraction of the cost.
//
// The literal pose walks every vertex's rotation, translation and scaling chains up to the root and
// steps the cursors of every track on the way. Within one pose at time t a track only steps while
// t has reached its next key; once every track of a chain is past that point the chain's matrix
// cannot change for the rest of the pose, so it is computed once and shared by every later vertex
// bound to that node. Until then the steps are replayed one evaluation at a time, exactly as the
// literal walk performs them, so the intermediate poses seen by the first vertices of a node are
// reproduced too.
#include <cstdint>
#include <memory>
#include <span>

#include "math/d3dx_types.h"
#include "model/mdx_model.h"

namespace tess {

class FastPoser {
public:
    // Precomputes the node links and vertex bindings. The model's file data (geosets, nodes, key
    // tracks, geoset animations, sequences) must not change while the poser lives; its animation
    // state may, through selectSequence or the literal posing.
    explicit FastPoser(MdxModel& model);
    ~FastPoser();
    FastPoser(const FastPoser&) = delete;
    FastPoser& operator=(const FastPoser&) = delete;

    // Exactly the effect of model.poseAtTime(timeMs): the same vertices (positions and colours, every
    // geoset), the same animationTime and the same cursor state (every key index and factor)
    // afterwards. Works from whatever cursor state the model is in (after selectSequence, or after
    // earlier poses, fast or literal). Allocates nothing.
    void poseAtTime(int32_t timeMs);

    // When enabled, poseAtTime also records for every vertex of every geoset the bone matrix that
    // moved it (identity for a vertex that no node moves). Enabling allocates the storage once.
    void setCaptureVertexMatrices(bool on);
    // The matrices of the last pose made with capture enabled; empty when capture is off or the
    // index is out of range.
    std::span<const D3DXMATRIX> vertexMatrices(int32_t geosetIndex) const;

    // For the MD3 export: the same pose as poseAtTime(timeMs), every cursor step and animationTime
    // included, but the model's vertices are left as they are. The posed positions of each geoset g
    // with records[g] set are written there as MD3 vertex records (8 bytes for each of its
    // posedVertexCount vertices), and clamped[g] grows by the coordinates clamped to 16 bits. False,
    // with nothing written, when the time lies outside the sequence (poseAtTime poses nothing then).
    bool poseRecords(int32_t timeMs, std::span<uint8_t* const> records, std::span<int64_t> clamped);
    // The vertices of the geoset that posing rewrites.
    size_t posedVertexCount(int32_t geosetIndex) const;

    // Whether the model still has the shape the poser was made for (the same geosets, vertices, groups
    // and nodes in use). When it does not, posing falls back to the literal path, exact but slow;
    // a long-lived owner makes a new poser instead.
    bool fitsModel() const;

    MdxModel& model() const { return model_; }

    struct State;  // precomputed bindings and per-pose caches (anim/fast_pose.cpp)

private:
    MdxModel& model_;
    std::unique_ptr<State> state_;
};

}  // namespace tess
