#pragma once
// Small models assembled in memory, for tests that care about one mechanism at a time.
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "anim/animation_state.h"
#include "model/mdx_document.h"

namespace tess::test {

inline const float kSin45 = std::sin(static_cast<float>(M_PI / 4));
inline const float kCos45 = std::cos(static_cast<float>(M_PI / 4));

// A document built piece by piece, then animated: the first use of -> or * makes the animation
// state over it, and from then on the document stays as it is.
class TestModel {
public:
    // Node references stay valid while the model is built, up to this many nodes.
    static constexpr size_t kNodeRoom = 300;

    TestModel() : document_(std::make_shared<MdxDocument>()) { document_->nodes.reserve(kNodeRoom); }

    AnimationState& operator*() { return state(); }
    AnimationState* operator->() { return &state(); }

    int32_t sequence(int32_t start, int32_t end) {
        building().sequences.push_back({.start = start, .end = end, .name = "s"});
        return static_cast<int32_t>(document_->sequences.size()) - 1;
    }
    // Nodes are appended in index order.
    ModelNode& node(int32_t objectId, int32_t parentId = -1, std::initializer_list<float> pivot = {0, 0, 0}) {
        std::vector<ModelNode>& nodes = building().nodes;
        if (nodes.size() == kNodeRoom) std::abort();  // would move the nodes handed out so far
        ModelNode& n = nodes.emplace_back();
        n.objectId = objectId;
        n.parentId = parentId;
        std::copy(pivot.begin(), pivot.end(), n.pivot);
        return n;
    }
    int32_t geosetAnimation(std::vector<ScalarKey> keys) {
        GeosetAnimation& animation = building().geosetAnimations.emplace_back();
        animation.alphaKeys = std::move(keys);
        return static_cast<int32_t>(document_->geosetAnimations.size()) - 1;
    }
    // One geoset; every vertex is in the group of the same index as itself unless groups are given.
    Geoset& geoset(std::vector<std::array<float, 3>> positions, std::vector<std::vector<int32_t>> groups,
                   std::vector<uint8_t> vertexGroups = {}) {
        Geoset g;
        for (size_t i = 0; i < positions.size(); ++i) {
            GeosetVertex v;
            std::copy(positions[i].begin(), positions[i].end(), v.position);
            v.normal[2] = 1;
            v.vertexGroup = vertexGroups.empty() ? static_cast<uint8_t>(i) : vertexGroups[i];
            g.bindVertices.push_back(v);
        }
        for (auto& ids : groups) g.matrixGroups.push_back({ids});
        building().geosets.push_back(std::move(g));
        return document_->geosets.back();
    }

    const MdxDocument& document() const { return *document_; }

private:
    MdxDocument& building() {
        if (state_) std::abort();  // the document is animated: it no longer changes
        return *document_;
    }
    AnimationState& state() {
        if (!state_) state_.emplace(document_);
        return *state_;
    }

    std::shared_ptr<MdxDocument> document_;
    std::optional<AnimationState> state_;
};

inline void setRotation(ModelNode& n, std::vector<QuaternionKey> keys) { n.rotationKeys = std::move(keys); }
inline void setTranslation(ModelNode& n, std::vector<VectorKey> keys) { n.translationKeys = std::move(keys); }
inline void setScaling(ModelNode& n, std::vector<VectorKey> keys) { n.scalingKeys = std::move(keys); }

}  // namespace tess::test
