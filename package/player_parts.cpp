/*
 * Supplies the per-frame data that puts each exported part in its parent tag's frame.
 * playerTagPoints picks the three points to follow; PlayerPartHooks records them from every pose
 * it is given and derives from the recorded tags one matrix per frame for the part's vertices.
 * framePosed has to run for a frame before vertexTransform or tag is asked about it, since both
 * read what it stored. Vertices and tags of a part go through the same change of frame, which
 * keeps the parts joined.
 */
#include "package/player_parts.h"

#include "math/d3dx_math.h"
#include "export/tag_names.h"

namespace tess {
namespace {

// Positions in the list the constructor hands to recorder_; reordering one without the other would
// swap tags.
enum Point : size_t { kTorso, kHead, kWeapon };

TagPoint attachmentPoint(const MdxDocument& model, const std::string& tag, int32_t attachment) {
    return {tag, model.attachments[static_cast<size_t>(attachment)]};
}

Tag identityTag(const std::string& name) {
    Tag tag;
    tag.name = name;
    return tag;
}

}  // namespace

// The bone fallbacks index model.nodes directly, so `split` must come from a splitPlayer call that
// ended without an error.
PlayerTagPoints playerTagPoints(const MdxDocument& model, const PlayerSplit& split, bool fromBones,
                                std::vector<Warning>& notes) {
    PlayerTagPoints p;
    const int32_t chest = findAttachment(model, "chest ref"), head = findAttachment(model, "head ref");
    if (fromBones || chest < 0)
        p.torso = boneTagPoint("tag_torso", model.nodes[static_cast<size_t>(split.chestBone)]);
    else
        p.torso = attachmentPoint(model, "tag_torso", chest);
    if (fromBones || head < 0)
        p.head = boneTagPoint("tag_head", model.nodes[static_cast<size_t>(split.headBone)]);
    else
        p.head = attachmentPoint(model, "tag_head", head);
    if (const int32_t weapon = findAttachment(model, "weapon ref"); weapon >= 0) {
        p.weapon = attachmentPoint(model, "tag_weapon", weapon);
    } else if (const int32_t hand = findAttachment(model, "hand right ref"); hand >= 0) {
        p.weapon = attachmentPoint(model, "tag_weapon", hand);
        notes.emplace_back(WarningCode::GameReady, "The model has no \"Weapon Ref\" attachment; tag_weapon is at \"Hand Right Ref\".");
    } else {
        // Needs p.torso already chosen above: the copy takes its place and changes only the name.
        p.weapon = p.torso;
        p.weapon.name = "tag_weapon";
        notes.emplace_back(WarningCode::GameReady, "The model has no \"Weapon Ref\" or \"Hand Right Ref\" attachment; tag_weapon is at the chest.");
    }
    return p;
}

// Dot products of the child's offset and axes with the parent's axes, which undoes the parent's
// rotation only while its axes are perpendicular and of unit length. With a parent at (0, 0, 40)
// whose axis 0 is (0, 1, 0), a child at (0, 5, 40) has the offset (0, 5, 0) and so gets 5 as its
// first coordinate.
Tag tagInFrame(const Tag& child, const Tag& parent) {
    Tag out;
    out.name = child.name;
    for (int i = 0; i < 3; ++i) {
        double o = 0;
        for (int k = 0; k < 3; ++k) o += (static_cast<double>(child.origin[k]) - parent.origin[k]) * parent.axis[i][k];
        out.origin[i] = static_cast<float>(o);
        for (int j = 0; j < 3; ++j) {
            double a = 0;
            for (int k = 0; k < 3; ++k) a += static_cast<double>(child.axis[i][k]) * parent.axis[j][k];
            out.axis[i][j] = static_cast<float>(a);
        }
    }
    return out;
}

D3DXMATRIX intoTagFrame(const Tag& tag) {
    // p' = (p - origin) x axis^T: the rotation's columns are the axes, the translation row what
    // it makes of -origin.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = tag.axis[c][r];
    // For a tag at (0, 0, 40) with unrotated axes the row is (0, 0, -40), so the tag's own origin
    // lands on zero.
    for (int c = 0; c < 3; ++c) {
        double t = 0;
        for (int k = 0; k < 3; ++k) t -= static_cast<double>(tag.origin[k]) * tag.axis[c][k];
        m.m[3][c] = static_cast<float>(t);
    }
    return m;
}

PlayerPartHooks::PlayerPartHooks(PlayerPart part, const PlayerSplit& split, const PlayerTagPoints& points, float lift)
    : part_(part), split_(split), lift_(lift), recorder_({points.torso, points.head, points.weapon}) {}

// Appends one record and one matrix per call, so frames must come in order from 0 for `frame` to
// find its own entry later. The pose is recorded first because the matrix of upper and head is
// built from that frame's tag.
void PlayerPartHooks::framePosed(const AnimationState& state, size_t frame, bool bindPose) {
    if (frame == 0) recorder_.clear(), transforms_.clear();  // another export with the same options
    recorder_.record(state, bindPose);
    D3DXMATRIX& m = transforms_.emplace_back();
    if (part_ == PlayerPart::Lower)
        D3DXMatrixTranslation(&m, 0, 0, lift_);
    else
        m = intoTagFrame(recorder_.tag(frame, part_ == PlayerPart::Upper ? kTorso : kHead));
}

// `triangle` counts whole triangles within the geoset, as splitPlayer stored them; an index
// outside its lists belongs to no part.
bool PlayerPartHooks::keepTriangle(int32_t geoset, size_t triangle) const {
    if (geoset < 0 || static_cast<size_t>(geoset) >= split_.triangles.size()) return false;
    const std::vector<PlayerPart>& parts = split_.triangles[static_cast<size_t>(geoset)];
    return triangle < parts.size() && parts[triangle] == part_;
}

// The counts and their order must agree with the indexes that tag() answers.
size_t PlayerPartHooks::tagCount() const {
    switch (part_) {
    case PlayerPart::Lower: return 1;  // tag_torso
    case PlayerPart::Upper: return 3;  // tag_head, tag_weapon, tag_torso
    case PlayerPart::Head: return 1;   // tag_head
    }
    return 0;
}

// Lower's torso tag is lifted like lower's vertices. Upper's tags are taken relative to the
// unlifted torso, as its vertices are, so the lift reaches upper and head through lower's tag and
// is not added twice. The tag a part hangs from is the identity, because the part is already
// written in that tag's frame.
Tag PlayerPartHooks::tag(size_t frame, size_t index) const {
    if (part_ == PlayerPart::Lower) {
        Tag torso = recorder_.tag(frame, kTorso);
        torso.origin[2] += lift_;
        return torso;
    }
    if (part_ == PlayerPart::Head) return identityTag("tag_head");
    const Tag& torso = recorder_.tag(frame, kTorso);
    if (index == 0) return tagInFrame(recorder_.tag(frame, kHead), torso);
    if (index == 1) return tagInFrame(recorder_.tag(frame, kWeapon), torso);
    return identityTag("tag_torso");
}

}  // namespace tess
