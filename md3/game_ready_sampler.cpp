#include "md3/game_ready_sampler.h"

#include <algorithm>
#include <span>

namespace tess::md3 {

FrameSampler::FrameSampler(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                           bool bakeVisibility, bool normals, GameReadyFrameHooks* hooks)
    : state_(document), poser_(state_), plans_(plans), bakeVisibility_(bakeVisibility), normals_(normals), hooks_(hooks) {
    state_.visibilityAnimationEnabled = bakeVisibility ? 1 : 0;
    // A vertex transform turns the normals too, through the bone matrices.
    poser_.setCaptureVertexMatrices(normals || hooks);
}

void FrameSampler::next(Quantiser& quantise, std::vector<GeosetFrames>& sources) {
    while (plan_ < plans_.size() && frame_ >= plans_[plan_].frameCount) ++plan_, frame_ = 0;
    if (plan_ >= plans_.size()) return;
    const SequencePlan& plan = plans_[plan_];
    if (!plan.bindPose) {
        if (frame_ == 0) state_.selectSequence(plan.index);
        poser_.poseAtTime(sampleTime(plan.start, plan.end, plan.frameCount, frame_));
    }
    ++frame_;
    if (hooks_) hooks_->framePosed(state_, posed_, plan.bindPose);
    const D3DXMATRIX* moved = hooks_ ? hooks_->vertexTransform(posed_) : nullptr;
    ++posed_;
    for (GeosetFrames& source : sources) {
        const Geoset& geoset = state_.document().geosets[static_cast<size_t>(source.geoset)];
        const std::vector<GeosetVertex>& posedVertices = state_.vertices[static_cast<size_t>(source.geoset)];
        const std::span<const D3DXMATRIX> matrices =
            plan.bindPose || !(normals_ || moved) ? std::span<const D3DXMATRIX>{} : poser_.vertexMatrices(source.geoset);
        const bool haveMatrices = matrices.size() >= source.vertexCount;
        source.samples.resize(source.vertexCount);
        // Kept from the first frame that hides a vertex on, cleared for each frame.
        std::fill(source.hidden.begin(), source.hidden.end(), 0);
        VertexSample* out = source.samples.data();
        for (size_t v = 0; v < source.vertexCount; ++v) {
            const GeosetVertex& bind = geoset.bindVertices[v];
            const GeosetVertex& posed = plan.bindPose ? bind : posedVertices[v];
            if (moved) {
                movedSample(posed.position, bind.normal, haveMatrices ? &matrices[v] : nullptr, *moved, quantise, out[v]);
            } else {
                for (int k = 0; k < 3; ++k) out[v].xyz[k] = quantise(posed.position[k]);
                out[v].normal = normals_ ? posedNormal(bind.normal, haveMatrices ? &matrices[v] : nullptr) : 0;
            }
            if (!plan.bindPose && bakeVisibility_ && (posed.color >> 24) < kHiddenAlpha) {
                if (source.hidden.empty()) source.hidden.assign(source.vertexCount, 0);
                source.hidden[v] = 1;
            }
        }
    }
}

}  // namespace tess::md3
