// Loads arbitrary bytes as an MDX file and checks what every consumer of the model relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/list_box.h"
#include "app/model_lists.h"
#include "preview/headless_device.h"
#include "preview/preview_model.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::HeadlessDevice device;
    tess::MdxModel model(&device, std::span<const uint8_t>(data, size));
    const tess::MdxDocument& document = model.document();
    const tess::AnimationState& animation = model.animation;

    require(document.boneCount <= document.nodes.size());
    // Posing walks at least one node and keeps one cursor set for each, and a working copy of
    // every geoset's vertices.
    require(!animation.nodes().empty());
    require(animation.cursors.size() == animation.nodes().size());
    require(animation.vertices.size() == document.geosets.size());
    size_t uvPairs = 0;
    for (size_t g = 0; g < document.geosets.size(); ++g) {
        const tess::Geoset& geoset = document.geosets[g];
        require(animation.vertices[g].size() == geoset.bindVertices.size());
        require(geoset.name.size() <= 99);
        require(geoset.bindVertices.empty() || model.vertexBufferCapacity >= geoset.bindVertices.size());
        require(geoset.indices.empty() || model.indexBufferCapacity >= geoset.indices.size());
        // Set 0 mirrors the vertices; every further pair was read from the input.
        require(geoset.uvSets.empty() || geoset.uvSets[0].size() == geoset.bindVertices.size());
        for (size_t k = 1; k < geoset.uvSets.size(); ++k) uvPairs += geoset.uvSets[k].size();
    }
    for (const tess::ModelNode& n : document.nodes) require(n.name.size() <= 79);
    for (const tess::Attachment& a : document.attachments) {
        require(a.node.name.size() <= 79);
        require(a.path.size() <= 259);
    }
    // No record or element was made up beyond what the input holds; only the last record of a
    // list may run past its end, as a cut file's does.
    require(uvPairs * 8 <= size);
    require(document.textures.size() * 268 <= size);
    require(document.attachments.size() * 364 <= size + 364);
    size_t layers = 0;
    for (const tess::Material& m : document.materials) layers += m.layers.size();
    require(document.materials.size() * 20 + layers * 28 <= size + 20);
    for (const tess::Texture& t : document.textures) require(t.path.size() <= 259);
    tess::StringListBox geosetList, animationList;
    tess::fillModelLists(document, geosetList, animationList);
    require(geosetList.rows.size() == document.geosets.size());
    require(animationList.rows.size() == document.sequences.size());
    return 0;
}
