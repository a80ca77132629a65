#pragma once
// Small models assembled in memory, for tests that care about one mechanism at a time.
#include <cmath>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "model/mdx_model.h"

namespace tess::test {

inline const float kSin45 = std::sin(static_cast<float>(M_PI / 4));
inline const float kCos45 = std::cos(static_cast<float>(M_PI / 4));

class TestModel {
public:
    TestModel() : model_(std::make_unique<MdxModel>(nullptr, std::span<const uint8_t>{}, nullptr, nullptr)) {
        model_->nodes.assign(kNodeCapacity, ModelNode{});
    }
    MdxModel& operator*() { return *model_; }
    MdxModel* operator->() { return model_.get(); }

    int32_t sequence(int32_t start, int32_t end) {
        model_->sequences.push_back({.start = start, .end = end, .name = "s"});
        return model_->sequenceCount++;
    }
    // Nodes are appended in index order.
    ModelNode& node(int32_t objectId, int32_t parentId = -1, std::initializer_list<float> pivot = {0, 0, 0}) {
        ModelNode& n = model_->nodes[static_cast<size_t>(model_->nodeCount++)];
        n.objectId = objectId;
        n.parentId = parentId;
        std::copy(pivot.begin(), pivot.end(), n.pivot);
        return n;
    }
    int32_t geosetAnimation(std::vector<ScalarKey> keys) {
        model_->geosetAnimations.push_back({static_cast<int32_t>(keys.size()), std::move(keys)});
        return model_->geosetAnimationCount++;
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
        g.vertices = g.bindVertices;
        g.vertexCount = static_cast<int32_t>(positions.size());
        for (auto& ids : groups) g.matrixGroups.push_back({static_cast<int32_t>(ids.size()), ids});
        g.matrixGroupCount = static_cast<int32_t>(g.matrixGroups.size());
        model_->geosets.push_back(std::move(g));
        ++model_->geosetCount;
        return model_->geosets.back();
    }

private:
    std::unique_ptr<MdxModel> model_;
};

inline void setRotation(ModelNode& n, std::vector<QuaternionKey> keys) {
    n.rotationKeyCount = static_cast<int32_t>(keys.size());
    n.rotationKeys = std::move(keys);
}
inline void setTranslation(ModelNode& n, std::vector<VectorKey> keys) {
    n.translationKeyCount = static_cast<int32_t>(keys.size());
    n.translationKeys = std::move(keys);
}
inline void setScaling(ModelNode& n, std::vector<VectorKey> keys) {
    n.scalingKeyCount = static_cast<int32_t>(keys.size());
    n.scalingKeys = std::move(keys);
}

}  // namespace tess::test
