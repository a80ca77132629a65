#pragma once
// The animation state of one user of a model: the selected sequence, the key cursors of every
// track, the time of the last pose and the posed vertices, over a shared, const document.
//
// The rules are those the exported poses depend on: selecting a sequence places each track's
// cursor on its key at the sequence start; every evaluation of a node's rotation, translation or
// scaling chain steps the cursors of the active tracks on it at most one key; and every vertex asks
// for its bone matrix afresh. The preview owns one state; an export copies the state it starts from
// and works on its copy, so the two never disturb each other.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "math/d3dx_types.h"
#include "model/mdx_document.h"

namespace tess {

// Where a sequence has put the tracks of one node. All zero until a sequence is selected.
struct NodeCursors {
    int32_t rotationActive = 0;  // the track has a key at the sequence start
    int32_t translationActive = 0;
    int32_t scalingActive = 0;
    int32_t rotationFromAncestor = 0;  // some node further up the chain has an active track of the kind
    int32_t translationFromAncestor = 0;
    int32_t scalingFromAncestor = 0;
    int32_t alphaActive = 0;  // the node's geoset animation has an alpha key at the sequence start
    int32_t rotationKey = 0, translationKey = 0, scalingKey = 0, alphaKey = 0;
    int32_t rotationNextKey = 0, translationNextKey = 0, scalingNextKey = 0, alphaNextKey = 0;
    float rotationFactor = 0, translationFactor = 0, scalingFactor = 0;
};

class AnimationState {
public:
    // The bind pose: no sequence selected, every vertex as read.
    explicit AnimationState(std::shared_ptr<const MdxDocument> document);

    const MdxDocument& document() const { return *document_; }
    const std::shared_ptr<const MdxDocument>& sharedDocument() const { return document_; }

    // The nodes posing walks: the document's, or a single node with no tracks and parent id 0 when
    // it has none, since a vertex whose node id is unknown follows node 0.
    std::span<const ModelNode> nodes() const;

    // The first node carrying the object id, else 0.
    int32_t findNodeIndex(int32_t objectId) const;
    // Places the cursors for the sequence; an index that names no sequence gives the interval 0..0
    // with no track taking part.
    void selectSequence(int32_t sequenceIndex);
    bool ancestorIsActive(int32_t nodeIndex, TrackKind kind) const;
    // One evaluation of the node's chain of that kind, stepping its cursors.
    void evaluateRotation(int32_t nodeIndex, D3DXMATRIX* result);
    void evaluateTranslation(int32_t nodeIndex, D3DXMATRIX* result);
    void evaluateScaling(int32_t nodeIndex, D3DXMATRIX* result);
    // Poses every vertex of every geoset at sequenceStart + animationTime.
    void poseVertices();
    // Sets animationTime and poses, when the time lies within the selected sequence.
    void poseAtTime(int32_t timeMs);

    int32_t sequenceStart = 0;
    int32_t sequenceEnd = 0;
    int32_t sequenceLength = 0;
    int32_t animationTime = 0;  // of the last pose request, relative to sequenceStart
    int32_t visibilityAnimationEnabled = 0;
    std::vector<NodeCursors> cursors;  // one per entry of nodes()
    // Per geoset, the working vertices posing rewrites (positions and colours); the rest of each
    // vertex stays as read.
    std::vector<std::vector<GeosetVertex>> vertices;

private:
    std::shared_ptr<const MdxDocument> document_;
};

}  // namespace tess
