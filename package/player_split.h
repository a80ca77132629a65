#pragma once
// The split of a unit into a player's three parts by its bones: the head part is the bones at and
// below the head bone, upper the bones at and below the chest bone but not the head's, lower the
// rest (the root, the pelvis, the legs). A vertex goes with the part most of its vertex group's bones
// belong to (a tie to the part nearer the root), a triangle whole with the part most of its corners
// belong to (three different parts: lower), so no seam opens within a part.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "export/refusal.h"
#include "model/mdx_document.h"

namespace tess {

enum class PlayerPart : uint8_t { Lower = 0, Upper = 1, Head = 2 };

struct PlayerSplit {
    int32_t headBone = -1, chestBone = -1;  // node indices
    // Per geoset, per triangle (corners at 3 x t in its index list), the part it goes with.
    std::vector<std::vector<PlayerPart>> triangles;
    std::array<int32_t, 3> triangleCounts{};  // by part
    std::string error;                        // why the model cannot be split; empty when it can
    Refusal refusal = Refusal::None;          // CannotFit, or UnknownChoice for bones the model does not have
};

// The head and chest bones are the parents of the "Head Ref" and "Chest Ref" attachments, unless
// splitBones names them ("HEAD,CHEST": node names, matched as attachment names are).
PlayerSplit splitPlayer(const MdxDocument& model, const std::string& splitBones);

}  // namespace tess
