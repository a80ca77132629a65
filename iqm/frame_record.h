#pragma once
// The walk over an IQM export's frames, in file order: the cursors step exactly as the MD3 export's
// posing steps them, the hooks are told of every frame (their tags and a player part's frame come
// from them), and each frame's place of every node and tag is kept for the joints.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "iqm/joint_poses.h"
#include "export/frame_hooks.h"
#include "export/sequence_plan.h"

namespace tess::iqm {

struct RecordedFrames {
    size_t frames = 0, nodeCount = 0, tagCount = 0;
    std::vector<NodeFrame> nodes;   // frame after frame, one per node
    std::vector<TagPlace> tags;     // frame after frame, one per tag
    std::vector<D3DXMATRIX> moved;  // per frame, when the hooks move the vertices; else empty
    std::vector<std::string> tagNames;
    std::vector<std::string> billboards;  // the billboarded nodes, posed as their parents

    std::span<const NodeFrame> nodesOf(size_t frame) const { return std::span(nodes).subspan(frame * nodeCount, nodeCount); }
    std::span<const TagPlace> tagsOf(size_t frame) const { return std::span(tags).subspan(frame * tagCount, tagCount); }
};

// hooks may be null; progress is told the frames walked so far.
RecordedFrames recordFrames(const std::shared_ptr<const MdxDocument>& document, const std::vector<SequencePlan>& plans,
                            GameReadyFrameHooks* hooks, const std::function<void(int64_t)>& progress);

}  // namespace tess::iqm
