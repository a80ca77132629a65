#pragma once
// Posing that gives exactly what AnimationState::poseAtTime gives (every posed position and colour, the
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

#include "anim/animation_state.h"
#include "math/d3dx_types.h"

namespace tess {

// Where FastPoser::posePositions puts the positions it computes, in place of the state's vertices.
class PositionSink {
public:
    virtual ~PositionSink() = default;
    // Whether the geoset's positions are wanted; the others only step the cursors, as posing would.
    virtual bool wants(size_t geoset) const = 0;
    // Vertex `index` of the geoset moved by m from its bind position.
    virtual void vertex(size_t geoset, const D3DXMATRIX& m, const float bind[3], uint32_t index) = 0;
    // n vertices of the geoset that m moves, their bind positions in separate x, y and z arrays and
    // their vertex indices in `index`.
    virtual void run(size_t geoset, const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs,
                     const uint32_t* index, size_t n) = 0;
};

class FastPoser {
public:
    // Precomputes the node links and vertex bindings of the state's document; the state's animation
    // fields may change freely (selectSequence, the literal posing) while the poser lives, but the
    // state must keep its document (assigning it a state over another document needs a new poser).
    explicit FastPoser(AnimationState& state);
    ~FastPoser();
    FastPoser(const FastPoser&) = delete;
    FastPoser& operator=(const FastPoser&) = delete;

    // Exactly the effect of state.poseAtTime(timeMs): the same vertices (positions and colours, every
    // geoset), the same animationTime and the same cursor state (every key index and factor)
    // afterwards. Works from whatever cursor state the state is in (after selectSequence, or after
    // earlier poses, fast or literal). Allocates nothing.
    void poseAtTime(int32_t timeMs);

    // When enabled, poseAtTime also records for every vertex of every geoset the bone matrix that
    // moved it (identity for a vertex that no node moves). Enabling allocates the storage once.
    void setCaptureVertexMatrices(bool on);
    // The matrices of the last pose made with capture enabled; empty when capture is off or the
    // index is out of range.
    std::span<const D3DXMATRIX> vertexMatrices(int32_t geosetIndex) const;

    // The same pose as poseAtTime(timeMs), every cursor step and animationTime included, but the
    // state's vertices are left as they are: each wanted geoset's posed positions go to the sink
    // instead, each vertex's exactly as poseAtTime computes it. False, with nothing posed, when the
    // time lies outside the sequence (poseAtTime poses nothing then).
    bool posePositions(int32_t timeMs, PositionSink& sink);
    // The vertices of the geoset that posing rewrites.
    size_t posedVertexCount(int32_t geosetIndex) const;

    AnimationState& state() const;

    struct State;  // precomputed bindings and per-pose caches (anim/fast_pose.cpp)

private:
    std::unique_ptr<State> state_;
};

}  // namespace tess
