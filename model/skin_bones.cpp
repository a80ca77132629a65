// Skin weights that name a bone no node carries: damage the reader can only see once every node
// chunk is read. Posing treats such a bone as the identity.
#include <bitset>
#include <string>

#include "model/mdx_reader.h"

namespace tess {

void reportUnknownSkinBones(const MdxDocument& model, LoadReport& report) {
    std::bitset<256> carried;
    for (const ModelNode& node : model.nodes)
        if (node.objectId >= 0 && node.objectId < 256) carried.set(static_cast<size_t>(node.objectId));
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        uint64_t unknown = 0;
        int first = -1;
        for (const SkinWeights& skin : model.geosets[g].skin)
            for (size_t k = 0; k < 4; ++k)
                if (skin.weights[k] != 0 && !carried.test(skin.bones[k])) {
                    ++unknown;
                    if (first < 0) first = skin.bones[k];
                }
        if (unknown == 0) continue;
        if (report.damage.size() < kMaxDamageSites)
            report.damage.push_back({0, "geoset " + std::to_string(g) + " has " + std::to_string(unknown) +
                                            " skin weights on bones that no node carries (the first is bone " +
                                            std::to_string(first) + ")"});
        ++report.damageCount;
    }
}

}  // namespace tess
