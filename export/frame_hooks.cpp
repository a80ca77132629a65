/*
 * Gathers the hooks' tags for all frames, frame by frame, with origins scaled and axes unchanged.
 */
#include "export/frame_hooks.h"

namespace tess {

std::vector<Tag> scaledTags(const GameReadyFrameHooks& hooks, size_t frameCount, double scale) {
    std::vector<Tag> tags;
    tags.reserve(frameCount * hooks.tagCount());
    for (size_t f = 0; f < frameCount; ++f)
        for (size_t i = 0; i < hooks.tagCount(); ++i) {
            // Scaling touches only the new element in tags.
            Tag& tag = tags.emplace_back(hooks.tag(f, i));
            for (float& v : tag.origin) v = static_cast<float>(v * scale);
        }
    return tags;
}

}  // namespace tess
