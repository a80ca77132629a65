/*
 * Records where chosen points of a model stand in each frame. tagPoints or boneTagPoint makes the
 * points, AttachmentTagRecorder appends one tag per point for each posed frame, and
 * AttachmentTagHooks feeds it from framePosed. The recorder numbers frames by counting record
 * calls, so they must arrive in order; frame 0 starts afresh.
 */
#include "export/attachment_tags.h"

#include <cmath>

#include "anim/attachment_pose.h"
#include "math/d3dx_math.h"

namespace tess {
namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Returns false and leaves v as it was when its length is at most 1e-12 or not finite. The negated
// comparison also catches NaN.
bool normalise(double v[3]) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 1e-12) || !std::isfinite(length)) return false;
    for (int k = 0; k < 3; ++k) v[k] /= length;
    return true;
}

}  // namespace

// Forward is normalised first, left loses its part along forward, and up is their cross product,
// so m's third row is never read. Rows (2,0,0) and (1,3,0) give forward (1,0,0), along 1, left
// (0,3,0) and then (0,1,0), up (0,0,1). The early returns keep the moved origin and the Tag's
// default axes.
Tag tagFromMatrix(const std::string& name, const float pivot[3], const D3DXMATRIX& m) {
    Tag tag;
    tag.name = name;
    transformPoint(m, pivot, tag.origin);
    double forward[3], left[3];
    for (int k = 0; k < 3; ++k) forward[k] = m.m[0][k], left[k] = m.m[1][k];
    if (!normalise(forward)) return tag;
    const double along = dot(left, forward);
    for (int k = 0; k < 3; ++k) left[k] -= along * forward[k];
    if (!normalise(left)) return tag;
    const double up[3] = {forward[1] * left[2] - forward[2] * left[1], forward[2] * left[0] - forward[0] * left[2],
                          forward[0] * left[1] - forward[1] * left[0]};
    for (int k = 0; k < 3; ++k) {
        tag.axis[0][k] = static_cast<float>(forward[k]);
        tag.axis[1][k] = static_cast<float>(left[k]);
        tag.axis[2][k] = static_cast<float>(up[k]);
    }
    return tag;
}

std::vector<TagPoint> tagPoints(const MdxDocument& model, const std::vector<TagChoice>& choices) {
    std::vector<TagPoint> points;
    // Each choice's attachment must be a valid index into model.attachments.
    for (const TagChoice& c : choices) points.push_back({c.name, model.attachments[static_cast<size_t>(c.attachment)]});
    return points;
}

TagPoint boneTagPoint(const std::string& name, const ModelNode& bone) {
    TagPoint p{name, {}};
    p.point.node.name = bone.name;
    p.point.node.objectId = bone.objectId;
    // The parent is the bone itself, not the bone's own parent.
    p.point.node.parentId = bone.objectId;
    for (int k = 0; k < 3; ++k) p.point.node.pivot[k] = bone.pivot[k];
    return p;
}

AttachmentTagRecorder::AttachmentTagRecorder(std::vector<TagPoint> points)
    : points_(std::move(points)), lastVisible_(points_.size(), -1) {}

void AttachmentTagRecorder::clear() {
    tags_.clear();
    lastVisible_.assign(points_.size(), -1);
    frames_ = 0;
}

// Must push exactly one tag per point on every path, because tag() finds them by position: with 2
// points, the second one's tag in frame 3 is at 3 * 2 + 1 = 7.
void AttachmentTagRecorder::record(const AnimationState& state, bool bindPose) {
    const size_t frame = frames_++;
    for (size_t i = 0; i < points_.size(); ++i) {
        const Attachment& attachment = points_[i].point;
        const bool visible = bindPose || anim::attachmentVisible(state, attachment);
        // A point seen in frame 2 and hidden in 3 and 4 repeats frame 2's tag in both, as
        // lastVisible_ moves only when it is visible. A point not seen yet falls through to its
        // current pose.
        if (!visible && lastVisible_[i] >= 0) {
            tags_.push_back(tag(static_cast<size_t>(lastVisible_[i]), i));
            continue;
        }
        if (visible) lastVisible_[i] = static_cast<int32_t>(frame);
        const D3DXMATRIX m = anim::attachmentMatrix(state, attachment, bindPose);
        tags_.push_back(tagFromMatrix(points_[i].name, attachment.node.pivot, m));
    }
}

AttachmentTagHooks::AttachmentTagHooks(const MdxDocument& model, TagSelection selection)
    : recorder_(tagPoints(model, selection.tags)), warnings_(std::move(selection.warnings)) {}

void AttachmentTagHooks::framePosed(const AnimationState& state, size_t frame, bool bindPose) {
    if (frame == 0) recorder_.clear();  // another export with the same options
    recorder_.record(state, bindPose);
}

}  // namespace tess
