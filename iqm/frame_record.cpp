/*
 * Walks the frames of the planned sequences once and keeps the place of every node in each, then
 * collects the tags and vertex transforms from the caller's hooks. recordFrames passes walkFrames
 * a Recorder, which wraps those hooks, poses the nodes for each frame it is told of and appends
 * them to the RecordedFrames it holds by reference. The hooks are asked for tags only after the
 * walk, when they have been told of the frames and the number of frames is known.
 */
#include "iqm/frame_record.h"

#include <algorithm>
#include <cstring>

#include "anim/node_chain.h"
#include "anim/node_poses.h"
#include "export/frame_walk.h"
#include "math/d3dx_math.h"

namespace tess::iqm {
namespace {

// A node whose flags turn it towards the camera: the engine cannot, so it follows its parent.
constexpr uint32_t kBillboardFlags = 0x8 | 0x10 | 0x20 | 0x40;

// Passes each call on to the inner hooks and answers neutrally without them: no transform, every
// triangle kept, no tags.
class Recorder final : public GameReadyFrameHooks {
public:
    Recorder(const AnimationState& state, GameReadyFrameHooks* inner, RecordedFrames& out, std::function<void(int64_t)> progress)
        : inner_(inner), out_(out), poses_(state), links_(state.nodes()), progress_(std::move(progress)) {
        const std::span<const ModelNode> nodes = state.nodes();
        out_.nodeCount = nodes.size();
        // These are pointers, not copies, so the state has to outlive the recorder.
        for (const ModelNode& n : nodes) pivots_.push_back(n.pivot);
        // Each node's matrix: its own, or the nearest ancestor's that is not a billboard.
        source_.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            int32_t at = static_cast<int32_t>(i);
            for (size_t steps = 0; at >= 0 && (nodes[static_cast<size_t>(at)].flags & kBillboardFlags) && steps <= nodes.size(); ++steps)
                at = links_.next(static_cast<size_t>(at));
            // If billboard 3 hangs from plain node 1, source_[3] is 1. A chain of billboards up to
            // the root ends below 0, and framePosed then uses the identity. The step limit ends a
            // walk round a loop of parents.
            source_[i] = at;
            if (nodes[i].flags & kBillboardFlags) out_.billboards.push_back(nodes[i].name);
        }
    }

    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override {
        if (inner_) inner_->framePosed(state, frame, bindPose);
        poses_.pose(state, bindPose);
        const std::span<const D3DXMATRIX> m = poses_.matrices();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const size_t first = out_.nodes.size();
        // Growing at least twofold avoids a reallocation on every frame: with 400 places full and
        // 100 nodes, room is made for 800, not 500.
        if (out_.nodes.capacity() < first + out_.nodeCount) out_.nodes.reserve(std::max(first + out_.nodeCount, 2 * first));
        for (size_t i = 0; i < out_.nodeCount; ++i) {
            const D3DXMATRIX& bone = source_[i] >= 0 ? m[static_cast<size_t>(source_[i])] : identity;
            // Reserved above: the previous frame's places stay where they are.
            const NodeFrame* previous = frame > 0 ? &out_.nodes[first - out_.nodeCount + i] : nullptr;
            // With 10 nodes, frame 2 starts at first = 20 and node 3 finds its previous place at
            // 20 - 10 + 3 = 13.
            out_.nodes.push_back(nodeFrame(bone, pivots_[i], previous));
        }
        ++out_.frames;
        if (progress_) progress_(static_cast<int64_t>(out_.frames));
    }
    const D3DXMATRIX* vertexTransform(size_t frame) const override { return inner_ ? inner_->vertexTransform(frame) : nullptr; }
    bool keepTriangle(int32_t geoset, size_t triangle) const override { return !inner_ || inner_->keepTriangle(geoset, triangle); }
    size_t tagCount() const override { return inner_ ? inner_->tagCount() : 0; }
    // Without inner hooks tagCount is 0, so no index is valid and inner_ needs no test.
    Tag tag(size_t frame, size_t index) const override { return inner_->tag(frame, index); }

private:
    GameReadyFrameHooks* inner_;
    RecordedFrames& out_;
    anim::NodePoses poses_;
    anim::NodeLinks links_;
    std::function<void(int64_t)> progress_;
    std::vector<const float*> pivots_;
    std::vector<int32_t> source_;
};

}  // namespace

RecordedFrames recordFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                            GameReadyFrameHooks* hooks, const std::function<void(int64_t)>& progress) {
    RecordedFrames out;
    const AnimationState state(document);
    Recorder recorder(state, hooks, out, progress);
    walkFrames(document, plans, &recorder, {});
    if (hooks) {
        out.tagCount = hooks->tagCount();
        // Frame 0 gives the names. Without frames empty names stand in, so tagNames still has
        // tagCount entries.
        for (size_t i = 0; i < out.tagCount; ++i) out.tagNames.push_back(out.frames ? hooks->tag(0, i).name : std::string());
        out.tags.reserve(out.frames * out.tagCount);
        for (size_t f = 0; f < out.frames; ++f)
            for (size_t i = 0; i < out.tagCount; ++i) {
                const Tag t = hooks->tag(f, i);
                TagPlace& p = out.tags.emplace_back();
                std::memcpy(p.origin, t.origin, sizeof p.origin);
                std::memcpy(p.axis, t.axis, sizeof p.axis);
            }
        // Frame 0 decides for the whole walk: hooks that give a transform there must give one for
        // every frame, since each is dereferenced.
        if (out.frames > 0 && hooks->vertexTransform(0))
            for (size_t f = 0; f < out.frames; ++f) out.moved.push_back(*hooks->vertexTransform(f));
    }
    return out;
}

}  // namespace tess::iqm
