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
    size_t uvPairs = 0;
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
        // Set 0 mirrors the vertices; every further pair was read from the input.
        require(g.uvSets.empty() || g.uvSets[0].size() == g.vertices.size());
        for (size_t k = 1; k < g.uvSets.size(); ++k) uvPairs += g.uvSets[k].size();
    }
    auto requireNode = [](const tess::ModelNode& n) {
        require(n.translationKeys.size() == static_cast<size_t>(n.translationKeyCount));
        require(n.rotationKeys.size() == static_cast<size_t>(n.rotationKeyCount));
        require(n.scalingKeys.size() == static_cast<size_t>(n.scalingKeyCount));
        require(n.name.size() <= 79);
    };
    for (const tess::ModelNode& n : model.nodes) requireNode(n);
    for (const tess::Attachment& a : model.attachments) {
        requireNode(a.node);
        require(a.path.size() <= 259);
    }
    // No record or element was made up beyond what the input holds; only the last record of a
    // list may run past its end, as a cut file's does.
    require(uvPairs * 8 <= size);
    require(model.textures.size() * 268 <= size);
    require(model.attachments.size() * 364 <= size + 364);
    size_t layers = 0;
    for (const tess::Material& m : model.materials) layers += m.layers.size();
    require(model.materials.size() * 20 + layers * 28 <= size + 20);
    for (const tess::Texture& t : model.textures) require(t.path.size() <= 259);
    for (const tess::GeosetAnimation& a : model.geosetAnimations)
        require(a.alphaKeys.size() == static_cast<size_t>(a.alphaKeyCount));
    require(geosetList.rows.size() == static_cast<size_t>(model.geosetCount));
    require(animationList.rows.size() == static_cast<size_t>(model.sequenceCount));
    return 0;
}
