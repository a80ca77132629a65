#pragma once
// Tags from attachment points: per frame, where each chosen attachment stands in the pose.
#include <cstddef>
#include <memory>
#include <vector>

#include "export/frame_hooks.h"
#include "export/tag_names.h"

namespace tess {

// The tag of a point at `pivot` that the bone matrix m moves: the origin is the pivot moved, the axes
// are m's rows (the images of x forward, y left, z up) made orthonormal, right-handed, forward kept.
// A matrix that flattens the axes gives the identity axes.
Tag tagFromMatrix(const std::string& name, const float pivot[3], const D3DXMATRIX& m);

// A point to tag: an attachment of the model, or a stand-in made for a bone (no tracks of its own,
// the bone as parent, the bone's pivot).
struct TagPoint {
    std::string name;
    Attachment point;
};
std::vector<TagPoint> tagPoints(const MdxDocument& model, const std::vector<TagChoice>& choices);
TagPoint boneTagPoint(const std::string& name, const ModelNode& bone);

// One tag per point and frame, as recorded frame after frame. A point its visibility hides keeps the
// place of its last visible frame (its own place until it was ever seen).
class AttachmentTagRecorder {
public:
    explicit AttachmentTagRecorder(std::vector<TagPoint> points);

    void record(const AnimationState& state, bool bindPose);
    void clear();  // forgets every frame recorded
    size_t tagCount() const { return points_.size(); }
    const Tag& tag(size_t frame, size_t index) const { return tags_[frame * points_.size() + index]; }

private:
    std::vector<TagPoint> points_;
    std::vector<Tag> tags_;
    std::vector<int32_t> lastVisible_;  // per point, the frame it was last seen in, -1 before
    size_t frames_ = 0;
};

// The hooks of a plain game-ready export: the chosen tags, nothing else changed.
class AttachmentTagHooks final : public GameReadyFrameHooks {
public:
    AttachmentTagHooks(const MdxDocument& model, TagSelection selection);

    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override;
    bool movesVertices() const override { return false; }
    size_t tagCount() const override { return recorder_.tagCount(); }
    Tag tag(size_t frame, size_t index) const override { return recorder_.tag(frame, index); }
    std::vector<Warning> warnings() const override { return warnings_; }

private:
    AttachmentTagRecorder recorder_;
    std::vector<Warning> warnings_;
};

}  // namespace tess
