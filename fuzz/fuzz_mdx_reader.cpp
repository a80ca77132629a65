// Loads arbitrary bytes as an MDX file and checks what every consumer of the model relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/mdx_model.h"
#include "preview/headless_device.h"
#include "app/list_box.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::HeadlessDevice device;
    tess::StringListBox geosetList, animationList;
    tess::MdxModel model(&device, std::span<const uint8_t>(data, size), &geosetList, &animationList);

    require(model.geosets.size() == static_cast<size_t>(model.geosetCount));
    require(model.sequences.size() == static_cast<size_t>(model.sequenceCount));
    require(model.geosetAnimations.size() == static_cast<size_t>(model.geosetAnimationCount));
    require(model.nodeCount >= 0 && model.nodes.size() >= static_cast<size_t>(model.nodeCount));
    require(model.nodes.size() >= static_cast<size_t>(tess::kNodeCapacity));
    for (const tess::Geoset& g : model.geosets) {
        require(g.vertices.size() == static_cast<size_t>(g.vertexCount));
        require(g.bindVertices.size() == static_cast<size_t>(g.vertexCount));
        require(g.indices.size() == static_cast<size_t>(g.indexCount));
        require(g.matrixGroups.size() == static_cast<size_t>(g.matrixGroupCount));
        for (const tess::MatrixGroup& group : g.matrixGroups)
            require(group.objectIds.size() == static_cast<size_t>(group.nodeCount));
        require(g.name.size() <= 99);
        require(g.vertexCount <= 0 || model.vertexBufferCapacity >= static_cast<uint32_t>(g.vertexCount));
        require(g.indexCount <= 0 || model.indexBufferCapacity >= static_cast<uint32_t>(g.indexCount));
    }
    for (const tess::ModelNode& n : model.nodes) {
        require(n.translationKeys.size() == static_cast<size_t>(n.translationKeyCount));
        require(n.rotationKeys.size() == static_cast<size_t>(n.rotationKeyCount));
        require(n.scalingKeys.size() == static_cast<size_t>(n.scalingKeyCount));
    }
    for (const tess::GeosetAnimation& a : model.geosetAnimations)
        require(a.alphaKeys.size() == static_cast<size_t>(a.alphaKeyCount));
    require(geosetList.rows.size() == static_cast<size_t>(model.geosetCount));
    require(animationList.rows.size() == static_cast<size_t>(model.sequenceCount));
    return 0;
}
