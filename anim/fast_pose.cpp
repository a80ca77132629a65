#include "anim/fast_pose.h"

#include <vector>

namespace tess {

// Interim body: forwards to the literal posing until the cached path lands.
struct FastPoser::State {
    bool capture = false;
    std::vector<std::vector<D3DXMATRIX>> matrices;
};

FastPoser::FastPoser(MdxModel& model) : model_(model), state_(std::make_unique<State>()) {}
FastPoser::~FastPoser() = default;

void FastPoser::poseAtTime(int32_t timeMs) { model_.poseAtTime(timeMs); }

void FastPoser::setCaptureVertexMatrices(bool on) { state_->capture = on; }

std::span<const D3DXMATRIX> FastPoser::vertexMatrices(int32_t geosetIndex) const {
    if (!state_->capture || geosetIndex < 0 || static_cast<size_t>(geosetIndex) >= state_->matrices.size()) return {};
    return state_->matrices[static_cast<size_t>(geosetIndex)];
}

}  // namespace tess
