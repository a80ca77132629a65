#pragma once
// Which joints an IQM export writes, and what each one follows. The skeleton's joints are rigid (they
// turn and move, never scale), so that the engine, which lerps each joint's place relative to its
// parent between two frames, never divides by a parent's scale: a bone's scale, which the game
// applies first along the model's own axes, is a joint of its own below the bone's, with no turn,
// that only the vertices hang from (a bone with no joint below it keeps an even scale itself).
//
//   tags          one root joint per tag, first, so that no joint of the same name hides it
//   nodes         one per bone and helper, parents first (past the joint limit, those no vertex
//                 follows are left out and their children hang from the nearest kept ancestor)
//   scales        after a node's joint, where vertices follow a node whose scale changes
//   visibility    per group of meshes shown and hidden in the same frames, a root joint whose scale
//                 is 0 where they are hidden, then a copy of every node their vertices follow (posed
//                 with that node's place in the model) and, where needed, the copy's scale
#include <cstdint>
#include <string>
#include <vector>

namespace tess::iqm {

enum class JointRole { Tag, Node, NodeScale, Visibility, Copy, CopyScale };

struct PlannedJoint {
    std::string name;
    int32_t parent = -1;
    JointRole role = JointRole::Node;
    int32_t node = -1;   // Node, NodeScale, Copy, CopyScale: the node it follows
    int32_t group = -1;  // Visibility, Copy, CopyScale: the group
    int32_t tag = -1;    // Tag: which tag
    bool evenScale = false;  // Node or Copy with no joint below: it carries the node's even scale
};

struct JointPlanInput {
    // Per node: its name, the node its chain continues at (-1: none; a parent loop is cut), whether
    // vertices of the always-drawn meshes follow it, whether its scale is not 1 in some frame, and
    // whether it differs between the axes in some frame.
    std::vector<std::string> nodeNames;
    std::vector<int32_t> nodeParents;
    std::vector<uint8_t> skinned, scaled, unevenScale;
    // The meshes shown and hidden together: a name for the joint, and the nodes their vertices follow.
    struct Group {
        std::string name;
        std::vector<uint8_t> nodes;  // per node
    };
    std::vector<Group> groups;
    std::vector<std::string> tags;
};

struct JointPlan {
    std::vector<PlannedJoint> joints;
    // The joint that moves the vertices following node n: of the always-drawn meshes, and of each
    // group's (-1 where none do).
    std::vector<int32_t> nodeSkin;
    std::vector<std::vector<int32_t>> groupSkin;
    size_t foldedNodes = 0;  // nodes left out to fit the limit
    std::string error;       // why no plan fits the limit; empty when it fits
};

JointPlan planJoints(const JointPlanInput& input, uint32_t maxJoints);

}  // namespace tess::iqm
