// Sequence selection: which tracks take part in a sequence, and where their cursors start.
#include <algorithm>
#include <vector>

#include "anim/animation_state.h"
#include "anim/key_cursor.h"
#include "anim/node_chain.h"

namespace tess {

namespace {

bool activeFlag(const NodeCursors& node, TrackKind kind) {
    switch (kind) {
        case TrackKind::Rotation: return node.rotationActive != 0;
        case TrackKind::Translation: return node.translationActive != 0;
        case TrackKind::Scaling: return node.scalingActive != 0;
    }
    return false;
}

}  // namespace

bool AnimationState::ancestorIsActive(int32_t nodeIndex, TrackKind kind) const {
    const anim::NodeChain chain(*this, nodeIndex);
    for (int32_t n : chain.nodes())
        if (activeFlag(cursors[static_cast<size_t>(n)], kind)) return true;
    return false;
}

void AnimationState::selectSequence(int32_t sequenceIndex) {
    const MdxDocument& model = *document_;
    const std::vector<Sequence>& sequences = model.sequences;
    const std::vector<GeosetAnimation>& geosetAnimations = model.geosetAnimations;
    // Only the nodes read take part; the stand-in of a model without nodes keeps its zero state.
    const size_t count = model.nodes.size();
    const bool exists = sequenceIndex >= 0 && static_cast<size_t>(sequenceIndex) < sequences.size();

    // Without such a sequence (a model with none) the interval is 0..0 and no track takes part:
    // the model stands in its bind pose.
    sequenceStart = exists ? sequences[static_cast<size_t>(sequenceIndex)].start : 0;
    sequenceEnd = exists ? sequences[static_cast<size_t>(sequenceIndex)].end : 0;
    sequenceLength = anim::wrapSub(sequenceEnd, sequenceStart);

    for (size_t i = 0; i < count; ++i) {
        const ModelNode& data = model.nodes[i];
        NodeCursors& node = cursors[i];
        node.rotationActive = node.translationActive = node.scalingActive = 0;
        node.rotationFromAncestor = node.translationFromAncestor = node.scalingFromAncestor = 0;
        node.alphaActive = 0;
        if (!exists) continue;

        if (anim::placeCursor(std::span<const QuaternionKey>(data.rotationKeys), sequenceStart,
                              sequenceEnd, node.rotationKey, node.rotationNextKey)) {
            node.rotationActive = 1;
            node.rotationFactor = 0.0f;
        }
        if (anim::placeCursor(std::span<const VectorKey>(data.translationKeys), sequenceStart,
                              sequenceEnd, node.translationKey, node.translationNextKey)) {
            node.translationActive = 1;
            node.translationFactor = 0.0f;
        }
        if (anim::placeCursor(std::span<const VectorKey>(data.scalingKeys), sequenceStart,
                              sequenceEnd, node.scalingKey, node.scalingNextKey)) {
            node.scalingActive = 1;
            node.scalingFactor = 0.0f;
        }
        // An id beyond the geoset animations read means no alpha track.
        const int32_t id = data.geosetAnimationId;
        if (id >= 0 && static_cast<size_t>(id) < geosetAnimations.size()) {
            const GeosetAnimation& animation = geosetAnimations[static_cast<size_t>(id)];
            if (anim::placeCursor(std::span<const ScalarKey>(animation.alphaKeys), sequenceStart,
                                  sequenceEnd, node.alphaKey, node.alphaNextKey))
                node.alphaActive = 1;
        }
    }
    if (!exists) return;

    // Only after every node's own flags are known can a node learn what its ancestors do. A chain
    // holds every node its walk reaches: on a loop, the whole loop; elsewhere the node itself and
    // the chain it continues at, which order() places first.
    const anim::NodeLinks links(nodes());
    constexpr uint8_t kRotation = 1, kTranslation = 2, kScaling = 4;
    const auto own = [&](size_t i) {
        const NodeCursors& node = cursors[i];
        return static_cast<uint8_t>((node.rotationActive ? kRotation : 0) | (node.translationActive ? kTranslation : 0) |
                                    (node.scalingActive ? kScaling : 0));
    };
    std::vector<uint8_t> loopActive(links.size(), 0);
    for (size_t i = 0; i < links.size(); ++i)
        if (links.loop(i) >= 0) loopActive[static_cast<size_t>(links.loop(i))] |= own(i);
    std::vector<uint8_t> chainActive(links.size(), 0);
    for (const int32_t n : links.order()) {
        const auto i = static_cast<size_t>(n);
        const int32_t next = links.next(i);
        chainActive[i] = links.loop(i) >= 0 ? loopActive[static_cast<size_t>(links.loop(i))]
                                            : static_cast<uint8_t>(own(i) | (next >= 0 ? chainActive[static_cast<size_t>(next)] : 0));
    }
    for (size_t i = 0; i < count; ++i) {
        NodeCursors& node = cursors[i];
        if (model.nodes[i].parentId == -1) continue;
        const uint8_t above = chainActive[static_cast<size_t>(links.next(i))];
        if (!node.rotationActive) node.rotationFromAncestor = (above & kRotation) != 0;
        if (!node.translationActive) node.translationFromAncestor = (above & kTranslation) != 0;
        if (!node.scalingActive) node.scalingFromAncestor = (above & kScaling) != 0;
    }
}

}  // namespace tess
