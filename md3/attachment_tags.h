#pragma once
// Tags from attachment points: per frame, where each chosen attachment stands in the pose.
#include <cstddef>
#include <memory>
#include <vector>

#include "md3/frame_hooks.h"
#include "md3/tag_names.h"

namespace tess {

// The tag of a point at `pivot` that the bone matrix m moves: the origin is the pivot moved, the axes
// are m's rows (the images of x forward, y left, z up) made orthonormal, right-handed, forward kept.
// A matrix that flattens the axes gives the identity axes.
md3::Tag tagFromMatrix(const std::string& name, const float pivot[3], const D3DXMATRIX& m);

// One tag per choice and frame, as recorded frame after frame. An attachment its visibility hides
// keeps the place of its last visible frame (its own place until it was ever seen).
class AttachmentTagRecorder {
public:
    AttachmentTagRecorder(const MdxDocument& model, std::vector<TagChoice> choices);

    void record(const AnimationState& state, bool bindPose);
    size_t frameCount() const { return choices_.empty() ? frames_ : tags_.size() / choices_.size(); }
    size_t tagCount() const { return choices_.size(); }
    const md3::Tag& tag(size_t frame, size_t index) const { return tags_[frame * choices_.size() + index]; }
    const std::vector<TagChoice>& choices() const { return choices_; }

private:
    const MdxDocument& model_;
    std::vector<TagChoice> choices_;
    std::vector<md3::Tag> tags_;
    std::vector<int32_t> lastVisible_;  // per choice, the frame it was last seen in, -1 before
    size_t frames_ = 0;
};

// The hooks of a plain game-ready export: the chosen tags, nothing else changed.
class AttachmentTagHooks final : public GameReadyFrameHooks {
public:
    AttachmentTagHooks(const MdxDocument& model, TagSelection selection);

    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override;
    size_t tagCount() const override { return recorder_.tagCount(); }
    md3::Tag tag(size_t frame, size_t index) const override { return recorder_.tag(frame, index); }
    std::vector<std::string> warnings() const override { return warnings_; }

private:
    AttachmentTagRecorder recorder_;
    std::vector<std::string> warnings_;
};

}  // namespace tess
