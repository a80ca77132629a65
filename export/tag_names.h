#pragma once
// Which attachment points become MD3 tags, and under what names. The engine finds a tag by its exact
// name, and the game's code asks for a few fixed ones (tag_weapon, tag_head, tag_torso, ...), so the
// usual attachment names map to those and every other becomes tag_ plus its own name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/warning.h"
#include "model/mdx_document.h"

namespace tess {

// What an MD3 frame holds (MD3_MAX_TAGS), and the names the formats keep, NUL included.
inline constexpr size_t kMaxTags = 16;
inline constexpr size_t kTagNameSize = 64;

// --tag NAME=ATTACHMENT: the attachment's tag is called NAME (a second such option for the same
// attachment adds another tag at the same point).
struct TagRename {
    std::string tag;
    std::string attachment;
};

struct TagChoice {
    std::string name;        // at most 63 characters
    int32_t attachment = 0;  // into the document's attachments
};

struct TagSelection {
    std::vector<TagChoice> tags;        // at most kMaxTags, in the order written
    std::vector<Warning> warnings;  // the attachments left without a tag, names cut short
    std::string error;                  // a --tag naming no attachment; empty when fine
};

// An attachment name as it is matched: trimmed, lower case, " - " read as a space, runs of spaces as
// one ("Head - Ref " gives "head ref").
std::string attachmentKey(std::string_view name);

// The tag an attachment of this name gets: tag_weapon, tag_head, tag_torso, tag_origin, tag_overhead
// for "Weapon Ref", "Head Ref", "Chest Ref", "Origin Ref", "OverHead Ref"; otherwise "tag_" and the
// key with spaces as underscores ("Hand Right Ref " gives tag_hand_right_ref).
std::string tagNameFor(std::string_view attachmentName);

// The tags of the model: the renamed ones first, then the game's own names, then the rest in file
// order, at most 16, every name once.
TagSelection chooseTags(const MdxDocument& model, const std::vector<TagRename>& renames);

// The index of the attachment whose key matches `name`'s, -1 for none.
int32_t findAttachment(const MdxDocument& model, std::string_view name);

}  // namespace tess
