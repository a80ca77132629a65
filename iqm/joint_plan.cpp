/*
 * Chooses the joints of an export and records which joint each node's vertices hang from.
 * planJoints builds a plan with every node and, if that has too many joints, a second with only
 * the nodes that always-drawn vertices follow; if that is still too large, it comes back with an
 * error that breaks down the count. Each plan appends tags, then nodes, then the groups' copies,
 * and a parent is appended before its children, so parent indexes point backwards.
 */
#include "iqm/joint_plan.h"

#include <algorithm>

namespace tess::iqm {
namespace {

std::string n(size_t v) { return std::to_string(v); }

// The plan with the nodes in `kept` as joints.
JointPlan plan(const JointPlanInput& in, const std::vector<uint8_t>& kept) {
    const size_t nodes = in.nodeNames.size();
    JointPlan p;
    p.nodeSkin.assign(nodes, -1);
    p.groupSkin.assign(in.groups.size(), std::vector<int32_t>(nodes, -1));
    // Tag t becomes joint t, as nothing is appended before the tags.
    for (size_t t = 0; t < in.tags.size(); ++t) p.joints.push_back({in.tags[t], -1, JointRole::Tag, -1, -1, static_cast<int32_t>(t), false});

    // The nearest kept node up the chain, a walk that ends at a root or where it comes back.
    const auto keptAncestor = [&](size_t node) {
        // Marking the node itself cuts a chain that returns to it. With 5 under 3 under 1 and only
        // 3 dropped, node 5 gets 1; if 3 led back to 5, it would get -1.
        std::vector<uint8_t> seen(nodes, 0);
        seen[node] = 1;
        int32_t at = in.nodeParents[node];
        while (at >= 0 && !seen[static_cast<size_t>(at)] && !kept[static_cast<size_t>(at)]) {
            seen[static_cast<size_t>(at)] = 1;
            at = in.nodeParents[static_cast<size_t>(at)];
        }
        return at >= 0 && kept[static_cast<size_t>(at)] && !seen[static_cast<size_t>(at)] ? at : -1;
    };
    std::vector<int32_t> parentNode(nodes, -1);
    std::vector<uint8_t> hasChild(nodes, 0);
    // Finished for all nodes before any is placed, because a parent is placed first and must
    // already know whether a joint will hang below it. Only kept nodes count as children.
    for (size_t i = 0; i < nodes; ++i)
        if (kept[i] && (parentNode[i] = keptAncestor(i)) >= 0) hasChild[static_cast<size_t>(parentNode[i])] = 1;

    // Parents first: a node goes after its kept ancestor; the walk up from each node places the
    // unplaced ones above it first. A node whose ancestors loop back to it is a root.
    std::vector<int32_t> jointOf(nodes, -1);
    // Marks nodes waiting on the stack for their parent. If 0 and 1 are each other's parent, 0
    // waits and 1 is taken up; 1 finds 0 waiting, so it is placed as a root, and 0 then goes below
    // it.
    std::vector<uint8_t> visiting(nodes, 0);
    std::vector<int32_t> stack;
    for (size_t start = 0; start < nodes; ++start) {
        if (!kept[start] || jointOf[start] >= 0) continue;
        stack.assign(1, static_cast<int32_t>(start));
        while (!stack.empty()) {
            const auto i = static_cast<size_t>(stack.back());
            const int32_t parent = parentNode[i];
            if (parent >= 0 && jointOf[static_cast<size_t>(parent)] < 0 && !visiting[static_cast<size_t>(parent)]) {
                visiting[i] = 1;
                stack.push_back(parent);
                continue;
            }
            stack.pop_back();
            if (jointOf[i] >= 0) continue;
            const int32_t parentJoint = parent >= 0 ? jointOf[static_cast<size_t>(parent)] : -1;
            // An even scale on a node without children stays on its own joint; with children it
            // needs a separate one, or they would inherit it. An uneven scale is always split off,
            // and a node no always-drawn vertex follows gets no scale.
            const bool scaleJoint = in.skinned[i] && in.scaled[i] && (hasChild[i] || in.unevenScale[i]);
            jointOf[i] = static_cast<int32_t>(p.joints.size());
            p.joints.push_back({in.nodeNames[i], parentJoint, JointRole::Node, static_cast<int32_t>(i), -1, -1,
                                in.skinned[i] && in.scaled[i] && !scaleJoint});
            p.nodeSkin[i] = jointOf[i];
            if (scaleJoint) {
                // Vertices move to the scale joint, while children still attach through jointOf to
                // the unscaled one.
                p.nodeSkin[i] = static_cast<int32_t>(p.joints.size());
                p.joints.push_back({in.nodeNames[i] + " scale", jointOf[i], JointRole::NodeScale, static_cast<int32_t>(i), -1, -1, false});
            }
        }
    }
    // These nodes were placed only to carry others, so no vertex may be pointed at them.
    for (size_t i = 0; i < nodes; ++i)
        if (!in.skinned[i]) p.nodeSkin[i] = -1;

    for (size_t g = 0; g < in.groups.size(); ++g) {
        const auto visibility = static_cast<int32_t>(p.joints.size());
        p.joints.push_back({"visibility " + in.groups[g].name, -1, JointRole::Visibility, -1, static_cast<int32_t>(g), -1, false});
        // Goes over all nodes, dropped ones too: a copy hangs from the visibility joint and needs
        // nothing from the skeleton.
        for (size_t i = 0; i < nodes; ++i) {
            if (!in.groups[g].nodes[i]) continue;
            // A copy has no other node below it, so only an uneven scale needs a joint of its own.
            // A group of 3 nodes, one of them uneven, costs 1 + 3 + 1 = 5 joints.
            const bool scaleJoint = in.unevenScale[i];
            const auto copy = static_cast<int32_t>(p.joints.size());
            p.joints.push_back({in.nodeNames[i] + " (" + in.groups[g].name + ")", visibility, JointRole::Copy, static_cast<int32_t>(i),
                                static_cast<int32_t>(g), -1, in.scaled[i] && !scaleJoint});
            p.groupSkin[g][i] = copy;
            if (scaleJoint) {
                // Holds only while the scale joint is the very next one appended after its copy.
                p.groupSkin[g][i] = copy + 1;
                p.joints.push_back({in.nodeNames[i] + " scale (" + in.groups[g].name + ")", copy, JointRole::CopyScale,
                                    static_cast<int32_t>(i), static_cast<int32_t>(g), -1, false});
            }
        }
    }
    return p;
}

}  // namespace

JointPlan planJoints(const JointPlanInput& in, uint32_t maxJoints) {
    const size_t nodes = in.nodeNames.size();
    JointPlan whole = plan(in, std::vector<uint8_t>(nodes, 1));
    if (whole.joints.size() <= maxJoints) return whole;
    JointPlan folded = plan(in, in.skinned);
    // Counts flags equal to 1, whereas plan keeps a node on any nonzero flag, so the flags must be
    // exactly 0 or 1 for the two to agree.
    folded.foldedNodes = nodes - static_cast<size_t>(std::count(in.skinned.begin(), in.skinned.end(), 1));
    if (folded.joints.size() <= maxJoints) return folded;

    size_t nodeJoints = 0, groupJoints = 0;
    std::vector<std::pair<size_t, std::string>> groups;
    for (const PlannedJoint& j : folded.joints) {
        if (j.role == JointRole::Node || j.role == JointRole::NodeScale) ++nodeJoints;
        if (j.group < 0) continue;
        ++groupJoints;
        // plan appends a group's visibility joint before its copies, so this opens the entry that
        // the following joints of the group add to through back().
        if (j.role == JointRole::Visibility) groups.emplace_back(0, in.groups[static_cast<size_t>(j.group)].name);
        ++groups.back().first;
    }
    // Largest first, with ties left in group order: sizes 2, 7, 4, 7 list the second, the fourth
    // and then the third group.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string largest;
    for (size_t k = 0; k < groups.size() && k < 3; ++k) largest += (k ? ", " : "") + groups[k].second + " " + n(groups[k].first);
    folded.error = "The IQM would need " + n(folded.joints.size()) + " joints, more than the " + n(maxJoints) +
                   " ioquake3 loads, even with the " + n(folded.foldedNodes) + " bones and helpers that move no vertex left out: " +
                   n(nodeJoints) + " for the bones that move vertices, " + n(in.tags.size()) + " for the tags" +
                   (groups.empty() ? std::string(".")
                                   : ", " + n(groupJoints) + " for the " + n(groups.size()) +
                                         " groups of meshes that appear and disappear, which need copies of their bones (" + largest +
                                         "). Leave out the geosets that appear and disappear (--geosets), or the sequences that show and hide them.");
    // The joints are still filled in here, so a caller has to test error to learn that the plan
    // does not fit.
    return folded;
}

}  // namespace tess::iqm
