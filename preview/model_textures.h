#pragma once
// One device texture for every texture of a model, so that its materials can be drawn: each is
// looked up on disk, decoded, and stood in for by the generated images when it is missing or cannot
// be decoded. Every id in range has a texture; any other id gets the placeholder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "materials/texture_lookup.h"
#include "model/mdx_document.h"
#include "preview/device.h"

namespace tess {

// Where a model texture's pixels came from.
enum class TextureSource {
    File,         // decoded from the file found
    Undecodable,  // found, but not an image that decodes: its stand-in is shown
    StandIn,      // not found: its stand-in is shown
};

class ModelTextures {
public:
    // Resolves the document's textures for the team under textureSearchRoots(roots, modelPath) and
    // creates them on the device. A texture the device refuses falls back to the placeholder.
    ModelTextures(IDevice& device, const MdxDocument& document, const std::string& modelPath,
                  const std::vector<std::string>& roots, int team);
    ~ModelTextures();
    ModelTextures(const ModelTextures&) = delete;
    ModelTextures& operator=(const ModelTextures&) = delete;

    size_t size() const { return textures_.size(); }
    // The texture of a model texture id; the placeholder for an id that points at nothing. May be
    // null only when the device refused even the placeholder.
    ITexture* texture(int64_t textureId) const;
    ITexture* placeholder() const { return placeholder_.get(); }

    const std::vector<ResolvedTexture>& resolved() const { return resolved_; }
    const std::vector<TextureSource>& sources() const { return sources_; }

private:
    std::vector<ResolvedTexture> resolved_;
    std::vector<TextureSource> sources_;
    std::unique_ptr<ITexture> placeholder_;
    std::vector<std::unique_ptr<ITexture>> textures_;  // null where the placeholder is used
};

}  // namespace tess
