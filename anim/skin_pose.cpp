/*
 * Fills the bone table walking the nodes backwards, so where nodes share an object id the earliest
 * is written last and stays.
 */
#include "anim/skin_pose.h"

namespace tess::anim {

SkinBoneNodes skinBoneNodes(std::span<const ModelNode> nodes) {
    SkinBoneNodes table;
    table.fill(-1);
    for (size_t i = nodes.size(); i-- > 0;) {
        const int32_t id = nodes[i].objectId;
        if (id >= 0 && id < static_cast<int32_t>(table.size())) table[static_cast<size_t>(id)] = static_cast<int32_t>(i);
    }
    return table;
}

}  // namespace tess::anim
