/*
 * Decides for every triangle whether it belongs to the legs, the upper body or the head. The two
 * cut bones are found first, by name or through the attachments, and their parts are passed down
 * the node tree. Each vertex group then takes the part most of its bones have, and each triangle
 * the part most of its corners have. When the cut bones can't be found, the result carries an
 * error and a refusal and no triangles.
 */
#include "package/player_split.h"

#include <unordered_map>

#include "anim/node_chain.h"
#include "export/tag_names.h"

namespace tess {
namespace {

// Gives the index into model.nodes, which is a different number from the object id; the first node
// with the id wins.
int32_t nodeById(const MdxDocument& model, int32_t objectId) {
    for (size_t i = 0; i < model.nodes.size(); ++i)
        if (model.nodes[i].objectId == objectId) return static_cast<int32_t>(i);
    return -1;
}

// Both names pass through attachmentKey, so they are compared in that form and not letter by
// letter; the first match wins.
int32_t nodeByName(const MdxDocument& model, const std::string& name) {
    const std::string key = attachmentKey(name);
    for (size_t i = 0; i < model.nodes.size(); ++i)
        if (attachmentKey(model.nodes[i].name) == key) return static_cast<int32_t>(i);
    return -1;
}

// The bone the attachment of that name hangs from; -1 without the attachment or its bone.
int32_t attachmentBone(const MdxDocument& model, const char* name, std::string& missing) {
    const int32_t a = findAttachment(model, name);
    if (a < 0) {
        // Appends to what earlier calls found: with both attachments absent the text reads: no
        // "Head Ref" attachment and no "Chest Ref" attachment.
        missing += std::string(missing.empty() ? "" : " and ") + "no \"" + name + "\" attachment";
        return -1;
    }
    const int32_t bone = nodeById(model, model.attachments[static_cast<size_t>(a)].node.parentId);
    if (bone < 0) missing += std::string(missing.empty() ? "" : " and ") + "a \"" + name + "\" attachment on no bone";
    return bone;
}

// Every node's part, parents before children (NodeLinks' order); a node on a parent loop has no part
// above it, so it is lower unless it is the head or chest bone itself.
std::vector<PlayerPart> nodeParts(const MdxDocument& model, int32_t head, int32_t chest) {
    const anim::NodeLinks links(model.nodes);
    std::vector<PlayerPart> part(model.nodes.size(), PlayerPart::Lower);
    for (const int32_t n : links.order()) {
        const auto i = static_cast<size_t>(n);
        const int32_t next = links.next(i);
        // The parent's entry is already final here because of the order. Nodes on a loop have no
        // such order, so their parent's entry is not read.
        const PlayerPart above = next >= 0 && links.loop(i) < 0 ? part[static_cast<size_t>(next)] : PlayerPart::Lower;
        // The head is tested first, so everything below it stays head, even the chest bone if it
        // hangs there, and one bone named for both cuts counts as head.
        if (n == head || above == PlayerPart::Head)
            part[i] = PlayerPart::Head;
        else if (n == chest)
            part[i] = PlayerPart::Upper;
        else
            part[i] = above;
    }
    return part;
}

// The part most of the votes name; a tie goes to the part nearer the root.
PlayerPart majority(const std::array<int32_t, 3>& votes) {
    // Only a strictly larger count replaces the best so far: votes of 0, 1, 1 give upper, and one
    // vote for each part gives lower. No votes at all, as for a group without bones, also give
    // lower.
    size_t best = 0;
    for (size_t p = 1; p < 3; ++p)
        if (votes[p] > votes[best]) best = p;
    return static_cast<PlayerPart>(best);
}

}  // namespace

PlayerSplit splitPlayer(const MdxDocument& model, const std::string& splitBones) {
    PlayerSplit split;
    if (!splitBones.empty()) {
        const size_t comma = splitBones.find(',');
        const std::string head = splitBones.substr(0, comma);
        const std::string chest = comma == std::string::npos ? "" : splitBones.substr(comma + 1);
        split.headBone = nodeByName(model, head);
        split.chestBone = nodeByName(model, chest);
        if (comma == std::string::npos || split.headBone < 0 || split.chestBone < 0) {
            split.error = "--split-bones " + splitBones + ": give the head bone and the chest bone, e.g. --split-bones " +
                          "Head,Chest; " + (split.headBone < 0 ? "\"" + head + "\"" : "\"" + chest + "\"") +
                          " names no bone of the model.";
            split.refusal = Refusal::UnknownChoice;
            return split;
        }
    } else {
        // Both lookups run before the check, so one message can name everything that is absent.
        std::string missing;
        split.headBone = attachmentBone(model, "Head Ref", missing);
        split.chestBone = attachmentBone(model, "Chest Ref", missing);
        if (!missing.empty()) {
            split.error = "The model cannot be split into a player's head, upper body and legs: it has " + missing +
                          ". Name the bones to cut below instead (--split-bones HEAD,CHEST on the command line).";
            split.refusal = Refusal::CannotFit;
            return split;
        }
    }

    const std::vector<PlayerPart> nodes = nodeParts(model, split.headBone, split.chestBone);
    std::unordered_map<int32_t, PlayerPart> byId;  // the first node carrying each id
    // Runs backwards so that the lowest index is written last: if nodes 2 and 7 share an id, node
    // 7's part is stored first and node 2's replaces it.
    for (size_t i = model.nodes.size(); i-- > 0;) byId[model.nodes[i].objectId] = nodes[i];
    const PlayerPart unknown = nodes.empty() ? PlayerPart::Lower : nodes[0];
    for (const Geoset& geoset : model.geosets) {
        // Each vertex group's part, by its bones; an unknown id follows node 0, as posing does.
        std::vector<PlayerPart> groups;
        for (const MatrixGroup& group : geoset.matrixGroups) {
            std::array<int32_t, 3> votes{};
            for (const int32_t id : group.objectIds) {
                const auto found = byId.find(id);
                ++votes[static_cast<size_t>(found == byId.end() ? unknown : found->second)];
            }
            // One entry per matrix group, in order, since a vertex's group number indexes this
            // list directly.
            groups.push_back(majority(votes));
        }
        // A vertex index or group number out of range counts as lower, so a malformed geoset still
        // gets a part for each triangle.
        const auto vertexPart = [&](uint16_t v) {
            if (v >= geoset.bindVertices.size()) return PlayerPart::Lower;
            const uint8_t g = geoset.bindVertices[v].vertexGroup;
            return g < groups.size() ? groups[g] : PlayerPart::Lower;
        };
        // Added even for a geoset without triangles, so that the lists stay in step with
        // model.geosets.
        std::vector<PlayerPart>& parts = split.triangles.emplace_back();
        // Leftover indices that make no whole triangle are ignored: 8 indices give 2 triangles.
        // The entry for the triangle starting at t is number t / 3, the number keepTriangle looks
        // up.
        for (size_t t = 0; t + 3 <= geoset.indices.size(); t += 3) {
            std::array<int32_t, 3> votes{};
            for (size_t k = 0; k < 3; ++k) ++votes[static_cast<size_t>(vertexPart(geoset.indices[t + k]))];
            parts.push_back(majority(votes));
            ++split.triangleCounts[static_cast<size_t>(parts.back())];
        }
    }
    return split;
}

}  // namespace tess
