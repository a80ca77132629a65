/*
 * Poses a model's skeleton and draws it as coloured lines. skeletonPose reads the animation state
 * into plain positions and index pairs; SkeletonOverlay::draw turns these into one line list,
 * copies it into buffers kept between frames, and draws it unlit without a depth test. Positions
 * are already mirrored in y, so the world transform set for the model fits them too.
 */
#include "app/skeleton_overlay.h"

#include <cstring>
#include <limits>

#include "anim/attachment_pose.h"
#include "math/d3dx_math.h"
#include "preview/preview_vertex.h"

namespace tess {

namespace {

constexpr uint32_t kBoneColour = 0xFF40E0FFu;        // light blue
constexpr uint32_t kAttachmentColour = 0xFFFFC040u;  // amber

// Wraps the node in a temporary Attachment so that attachmentMatrix can pose bones, helpers and
// attachments alike. The y of the posed pivot is negated for the device's frame: (10, 4, 30) is
// returned as (10, -4, 30).
std::array<float, 3> posedPivot(const AnimationState& state, const ModelNode& node) {
    Attachment probe;
    probe.node = node;
    const D3DXMATRIX m = anim::attachmentMatrix(state, probe, false);
    float p[3];
    transformPoint(m, node.pivot, p);
    return {p[0], -p[1], p[2]};
}

}  // namespace

SkeletonPose skeletonPose(const AnimationState& state) {
    SkeletonPose pose;
    const MdxDocument& document = state.document();
    const std::span<const ModelNode> nodes = state.nodes();
    const size_t count = std::min<size_t>(nodes.size(), std::numeric_limits<uint16_t>::max());
    // Only the document's own nodes: a model without any has no skeleton to show.
    if (document.nodes.empty()) return pose;
    // Joint i is node i, which the index pairs below rely on; no node may be skipped here.
    for (size_t i = 0; i < count; ++i) pose.joints.push_back({posedPivot(state, nodes[i]), nodes[i].name});
    for (size_t i = 0; i < count; ++i) {
        if (nodes[i].parentId < 0) continue;
        // parentId is an id, not a position in the list, so it is looked up. A node whose parent
        // is missing, cut off by the limit or the node itself keeps its joint but gets no line.
        const int32_t parent = state.findNodeIndex(nodes[i].parentId);
        if (parent < 0 || static_cast<size_t>(parent) >= count || static_cast<size_t>(parent) == i) continue;
        pose.bones.push_back(static_cast<uint16_t>(i));
        pose.bones.push_back(static_cast<uint16_t>(parent));
    }
    for (const Attachment& a : document.attachments)
        pose.attachments.push_back({posedPivot(state, a.node), a.node.name});
    return pose;
}

void SkeletonOverlay::draw(const SkeletonPose& pose, bool bones, bool attachments, float crossSize) {
    std::vector<PreviewVertex> v;
    std::vector<uint16_t> idx;
    auto vertex = [&](const std::array<float, 3>& p, uint32_t colour) {
        // The cast may wrap for a very large pose, but the size check before the upload drops such
        // a pose whole.
        v.push_back(PreviewVertex{p[0], p[1], p[2], 0, 0, 1, colour, 0, 0});
        return static_cast<uint16_t>(v.size() - 1);
    };
    if (bones) {
        // Each line gets two vertices of its own, even where bones share a joint.
        for (size_t i = 0; i + 1 < pose.bones.size(); i += 2) {
            idx.push_back(vertex(pose.joints[pose.bones[i]].position, kBoneColour));
            idx.push_back(vertex(pose.joints[pose.bones[i + 1]].position, kBoneColour));
        }
    }
    if (attachments) {
        for (const SkeletonPoint& a : pose.attachments) {
            // Three lines through the point, one along each axis. crossSize is half a line's
            // length: with 2, a mark at x 10 runs from 8 to 12.
            for (int axis = 0; axis < 3; ++axis) {
                std::array<float, 3> from = a.position, to = a.position;
                from[axis] -= crossSize;
                to[axis] += crossSize;
                idx.push_back(vertex(from, kAttachmentColour));
                idx.push_back(vertex(to, kAttachmentColour));
            }
        }
    }
    // An attachment takes six vertices, so 10,000 of them (60,000) still fit 16-bit indices, while
    // 11,000 (66,000) draw nothing.
    if (idx.empty() || v.size() > std::numeric_limits<uint16_t>::max()) return;
    const auto vertexBytes = static_cast<uint32_t>(v.size() * sizeof(PreviewVertex));
    const auto indexBytes = static_cast<uint32_t>(idx.size() * sizeof(uint16_t));
    // Room is counted in elements and only grows while creation succeeds. A failed creation sets
    // it to 0, so the next draw tries again.
    if (v.size() > vertexRoom_) {
        vertices_ = device_.createVertexBuffer(vertexBytes, 0, kPreviewVertexFvf, Pool::Default);
        vertexRoom_ = vertices_ ? static_cast<uint32_t>(v.size()) : 0;
    }
    if (idx.size() > indexRoom_) {
        indices_ = device_.createIndexBuffer(indexBytes, 0, IndexFormat::Index16, Pool::Managed);
        indexRoom_ = indices_ ? static_cast<uint32_t>(idx.size()) : 0;
    }
    if (!vertices_ || !indices_) return;
    void* data = nullptr;
    if (failed(vertices_->lock(0, vertexBytes, &data, 0)) || data == nullptr) return;
    std::memcpy(data, v.data(), vertexBytes);
    if (failed(vertices_->unlock()) || failed(indices_->lock(0, indexBytes, &data, 0)) || data == nullptr) return;
    std::memcpy(data, idx.data(), indexBytes);
    if (failed(indices_->unlock())) return;

    device_.setRenderState(RenderState::ZEnable, 0);
    device_.setRenderState(RenderState::Lighting, 0);
    device_.setRenderState(RenderState::FillMode, FILL_SOLID);
    device_.setTexture(0, nullptr);
    device_.setFVF(kPreviewVertexFvf);
    device_.setIndices(indices_.get());
    device_.setStreamSource(0, vertices_.get(), 0, sizeof(PreviewVertex));
    device_.drawIndexedPrimitive(PrimitiveType::LineList, 0, 0, static_cast<uint32_t>(v.size()), 0,
                                 static_cast<uint32_t>(idx.size() / 2));
    // InitD3D turns both on once for the device, so they are put back for the next frame's model.
    device_.setRenderState(RenderState::ZEnable, 1);
    device_.setRenderState(RenderState::Lighting, 1);
}

}  // namespace tess
