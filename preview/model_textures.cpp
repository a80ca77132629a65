/*
 * Builds one device texture per resolved model texture, in three steps: look up, decode, create.
 * Whatever cannot be read or decoded is drawn from a generated image instead, and the team number
 * picks the team colour and glow variants. The constructor does all the work; afterwards texture()
 * only maps an id to an entry or to the placeholder.
 */
#include "preview/model_textures.h"

#include <optional>

#include "image/texture_image.h"
#include "io/file_io.h"
#include "materials/team_colour.h"

namespace tess {

namespace {

RgbaImage standInImage(StandIn standIn, uint32_t replaceableId, int team) {
    // A file that was found but does not decode has no stand-in of its own: its replaceable id says
    // which generated image fits.
    if (standIn == StandIn::None) standIn = replaceableId == 1 ? StandIn::TeamColour
                                            : replaceableId == 2 ? StandIn::TeamGlow
                                                                 : StandIn::Placeholder;
    switch (standIn) {
        case StandIn::TeamColour: return teamColourImage(team);
        case StandIn::TeamGlow: return teamGlowImage(team);
        default: return placeholderImage();
    }
}

}  // namespace

ModelTextures::ModelTextures(IDevice& device, const MdxDocument& document, const std::string& modelPath,
                             const std::vector<std::string>& roots, int team)
    : resolved_(resolveTextures(document, modelPath, roots, team)) {
    placeholder_ = device.createTextureFromImage(placeholderImage());
    for (const ResolvedTexture& r : resolved_) {
        std::optional<RgbaImage> image;
        TextureSource source = TextureSource::StandIn;
        if (const auto* found = std::get_if<TextureFound>(&r.lookup)) {
            if (auto bytes = readWholeFile(found->path)) image = decodeTextureImage(*bytes);
            source = image ? TextureSource::File : TextureSource::Undecodable;
        }
        if (!image) image = standInImage(r.standIn, r.replaceableId, team);
        // A refused creation is pushed as null, not skipped: position in the list is the texture
        // id, so a gap would shift every later texture. sources_ grows in step for the same
        // reason.
        textures_.push_back(device.createTextureFromImage(*image));
        sources_.push_back(source);
    }
}

ModelTextures::~ModelTextures() = default;

ITexture* ModelTextures::texture(int64_t textureId) const {
    // With three textures, ids -1 and 3 both end here, as does an id whose entry is null. The
    // range tests must come before the indexing.
    if (textureId < 0 || static_cast<uint64_t>(textureId) >= textures_.size() || !textures_[size_t(textureId)])
        return placeholder_.get();
    return textures_[size_t(textureId)].get();
}

}  // namespace tess
