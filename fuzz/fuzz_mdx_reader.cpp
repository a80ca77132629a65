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
    for (size_t g = 0; g < document.geosets.size(); ++g) {
        const tess::Geoset& geoset = document.geosets[g];
        require(animation.vertices[g].size() == geoset.bindVertices.size());
        require(geoset.name.size() <= 99);
        require(geoset.bindVertices.empty() || model.vertexBufferCapacity >= geoset.bindVertices.size());
        require(geoset.indices.empty() || model.indexBufferCapacity >= geoset.indices.size());
    }
    tess::StringListBox geosetList, animationList;
    tess::fillModelLists(document, geosetList, animationList);
    require(geosetList.rows.size() == document.geosets.size());
    require(animationList.rows.size() == document.sequences.size());
    return 0;
}
