#pragma once
// The frames of one part of a player model. Each part is drawn by the game on its parent's tag: upper
// on lower's tag_torso, head on upper's tag_head, so upper's vertices and tags are written in
// tag_torso's frame of the same pose and head's in tag_head's, and the assembled player matches the
// posed unit. Lower stays in the model's frame, moved only to stand where the game expects a player.
#include <array>
#include <vector>

#include "export/attachment_tags.h"
#include "export/frame_hooks.h"
#include "package/player_split.h"

namespace tess {

// Where the game's three fixed tags of a player come from.
struct PlayerTagPoints {
    TagPoint torso, head, weapon;
};

// tag_torso and tag_head at the Chest Ref and Head Ref attachments (with splitBones, the named
// bones' pivots), tag_weapon at Weapon Ref, else Hand Right Ref, else the chest. Says in `notes`
// where it found what was not there.
PlayerTagPoints playerTagPoints(const MdxDocument& model, const PlayerSplit& split, bool fromBones,
                                std::vector<Warning>& notes);

// The tag of `child` in the frame of `parent` (both in the same frame).
Tag tagInFrame(const Tag& child, const Tag& parent);
// The matrix that takes points into the tag's frame (row vectors: p' = p x m).
D3DXMATRIX intoTagFrame(const Tag& tag);

class PlayerPartHooks final : public GameReadyFrameHooks {
public:
    // lift: added to z of lower's vertices and tags, in model units.
    PlayerPartHooks(PlayerPart part, const PlayerSplit& split, const PlayerTagPoints& points, float lift);

    void framePosed(const AnimationState& state, size_t frame, bool bindPose) override;
    const D3DXMATRIX* vertexTransform(size_t frame) const override { return &transforms_[frame]; }
    bool keepTriangle(int32_t geoset, size_t triangle) const override;
    size_t tagCount() const override;
    Tag tag(size_t frame, size_t index) const override;

private:
    PlayerPart part_;
    const PlayerSplit& split_;
    float lift_;
    AttachmentTagRecorder recorder_;  // torso, head, weapon as the pose has them
    std::vector<D3DXMATRIX> transforms_;
};

}  // namespace tess
