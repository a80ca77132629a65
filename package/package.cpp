/*
 * Turns a model into the files of a game package, held in memory. Shader names are settled first:
 * Builder follows each selected geoset to its material and that material's textures, gathering
 * images, script text and warnings as it goes. Only then is the MD3 built with those names, and
 * the skin is written from the surfaces it reports. A names-only Builder takes the same path
 * without touching an image, so an MD3 written on its own gets the same shader names as a packaged
 * one.
 */
#include "package/package.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <variant>

#include "image/image_write.h"
#include "io/file_io.h"
#include "materials/team_colour.h"
#include "materials/texture_lookup.h"
#include "package/shader_text.h"

namespace tess {
namespace {

// Lowercase, and only what every file system and the engine's paths take.
std::string safeName(std::string_view text, size_t limit) {
    // Each byte gives exactly one character: "Foot Man.v2" becomes "foot_man_v2", and a two-byte
    // UTF-8 letter becomes two underscores.
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            out += static_cast<char>(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_' || c == '-')
            out += c;
        else
            out += '_';
    }
    return out;
}

// The stem of a stored texture path ("Textures\Footman.blp": "Footman").
std::string_view fileStem(std::string_view path) {
    if (const size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    // Only the last extension goes, and a dot in first place is not taken for one: ".skin" stays
    // whole.
    if (const size_t dot = path.find_last_of('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return path;
}

// Room for "models/" NAME "/" stem ".tga" within the engine's 63 characters.
constexpr size_t kMaxStem = 24;

RgbaImage standInImage(StandIn standIn, int team) {
    switch (standIn) {
    case StandIn::TeamColour: return teamColourImage(team);
    case StandIn::TeamGlow: return teamGlowImage(team);
    default: return placeholderImage();
    }
}

const char* standInName(StandIn standIn) {
    switch (standIn) {
    case StandIn::TeamColour: return "the team colour";
    case StandIn::TeamGlow: return "the team glow";
    default: return "the grey placeholder";
    }
}

// The image with each pixel's alpha times the layer's, rounded as the preview rounds a vertex's.
RgbaImage withAlphaScaled(RgbaImage image, float alpha) {
    // Alpha is the fourth byte of each pixel. Adding 0.5 makes the cast round to nearest: 255 at
    // alpha 0.5 gives 128. The factor must lie within 0 to 1, which texture sees to, or the result
    // could leave the byte's range.
    for (size_t a = 3; a < image.pixels.size(); a += 4)
        image.pixels[a] = static_cast<uint8_t>(float(image.pixels[a]) * alpha + 0.5f);
    return image;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Names shaders on demand and gathers what they need. Calls run from geoset through material and
// texture to plainTexture; the last three remember their results, so a shared material or image is
// converted, and warned about, once. The model and options are held by reference and must outlive
// the Builder.
class Builder {
public:
    // namesOnly: the shader names alone, with no image read, decoded or encoded.
    Builder(const MdxDocument& model, const PackageOptions& options, std::string folder, bool namesOnly = false)
        : model_(model), options_(options), folder_(std::move(folder)), namesOnly_(namesOnly) {}

    // The game path of the texture's TGA as a layer of that constant alpha draws it, converting it
    // on first use. The engine has no constant stage alpha that every blend honours, so an alpha
    // below 1 is baked into a copy of the image of its own.
    std::string texture(size_t index, float alpha) {
        // Written as a negation so that NaN also takes the plain image; as part of a map key it
        // would break the ordering of baked_.
        if (!(alpha < 1.0f)) return plainTexture(index);
        const std::pair<size_t, float> key{index, std::max(alpha, 0.0f)};
        if (auto it = baked_.find(key); it != baked_.end()) return it->second;
        // Called for what it fills in: stems_ and pixels_ at index are read below. Unless only
        // names are wanted, it also puts the unscaled TGA into the package, even when just the
        // copy is drawn.
        plainTexture(index);
        // Alpha 0.5 gives level 128 and the suffix "_a128", and the stem is cut to 24 - 5 = 19
        // characters so that the whole still fits kMaxStem. Alphas 0.5 and 0.501 share a level but
        // not a key, so the second copy gets its name from uniqueStem's fallback.
        const auto level = static_cast<unsigned>(std::lround(key.second * 255.0f));
        const std::string suffix = "_a" + std::to_string(level);
        const std::string stem = uniqueStem(stems_[index].substr(0, kMaxStem - suffix.size()) + suffix, index);
        const std::string path = folder_ + stem + ".tga";
        if (!namesOnly_) images_.push_back({path, encodeTga(withAlphaScaled(pixels_[index], key.second))});
        return baked_[key] = path;
    }

    std::string placeholder() {
        const std::string path = folder_ + "placeholder.tga";
        if (!placeholderAdded_) {
            placeholderAdded_ = true;
            if (!namesOnly_) images_.push_back({path, encodeTga(placeholderImage())});
        }
        return path;
    }

    // The shader name a surface of the material uses: the image itself for a plain one, else its
    // script's name, adding the script's text on first use.
    std::string material(size_t index) {
        if (index >= materialNames_.size()) materialNames_.resize(index + 1);
        // An empty name means not yet built. Returning early keeps the warnings and the script
        // text from being added twice.
        if (!materialNames_[index].empty()) return materialNames_[index];
        const Material& material = model_.materials[index];
        const std::string label = "Material " + std::to_string(index);
        std::vector<ShaderLayer> layers;
        for (size_t l = 0; l < material.layers.size(); ++l) {
            const MaterialLayer& layer = material.layers[l];
            ShaderLayer& stage = layers.emplace_back();
            stage.filterMode = layer.filterMode;
            stage.shadingFlags = layer.shadingFlags;
            // The sign is tested before the cast, which would turn -1 into a huge index.
            // plainTexture relies on this check, as it does not test the index against the model
            // itself.
            if (layer.textureId >= 0 && static_cast<size_t>(layer.textureId) < model_.textures.size()) {
                // An animated alpha (KMTA) has no one value to bake: the image is used as it is.
                const float alpha = layer.alphaTrack.keys.empty() ? layer.alpha : 1.0f;
                stage.map = texture(static_cast<size_t>(layer.textureId), alpha);
            } else {
                warnings_.push_back(label + ", layer " + std::to_string(l) + " names texture " +
                                    std::to_string(layer.textureId) + ", which the model does not have; the grey placeholder stands in for it.");
                stage.map = placeholder();
            }
        }
        std::string& name = materialNames_[index];
        // In the folder models/footman/, a scripted material 3 is named models/footman/mat3, while
        // a plain one goes by the path of its TGA and adds nothing to the script.
        if (layers.empty()) {
            warnings_.push_back(label + " has no layers; the grey placeholder stands in for it.");
            name = placeholder();
        } else if (isPlainImage(layers)) {
            name = layers[0].map;
        } else {
            name = folder_ + "mat" + std::to_string(index);
            script_ += shaderText(name, layers);
        }
        return name;
    }

    std::string geoset(size_t index) {
        const uint32_t id = model_.geosets[index].materialId;
        if (id < model_.materials.size()) return material(id);
        warnings_.push_back("Geoset " + std::to_string(index) + " names material " + std::to_string(id) +
                            ", which the model does not have; the grey placeholder stands in for it.");
        return placeholder();
    }

    std::vector<std::string> warnings_;
    std::vector<PackageFile> images_;
    std::string script_;

private:
    // The texture's own TGA, decoding it (or taking its stand-in) on first use.
    std::string plainTexture(size_t index) {
        if (index >= paths_.size()) {
            paths_.resize(index + 1);
            stems_.resize(index + 1);
            pixels_.resize(index + 1);
        }
        if (!paths_[index].empty()) return paths_[index];
        // The search runs for all textures at once, and only when a first one is needed, so a
        // model whose layers use none is never searched for.
        if (resolved_.empty())
            resolved_ = resolveTextures(model_, options_.modelPath, options_.textureRoots, options_.team);
        const Texture& texture = model_.textures[index];
        const ResolvedTexture& where = resolved_[index];
        const std::string stored =
            texture.replaceableId ? replaceableTexturePath(texture.replaceableId, options_.team) : texture.path;
        stems_[index] = uniqueStem(safeName(fileStem(stored), kMaxStem), index);
        const std::string label = "Texture " + std::to_string(index) + (stored.empty() ? "" : " (" + stored + ")");
        paths_[index] = folder_ + stems_[index] + ".tga";
        // Returns before anything is decoded, leaving pixels_ empty at index. Only a failed lookup
        // can be warned about here, not a file that will not decode.
        if (namesOnly_) {
            if (!std::holds_alternative<TextureFound>(where.lookup))
                warnings_.push_back(label + " was not found; the skin names " + paths_[index] + " for it.");
            return paths_[index];
        }
        std::optional<RgbaImage> image;
        StandIn standIn = where.standIn;
        if (const auto* found = std::get_if<TextureFound>(&where.lookup)) {
            if (const std::optional<std::vector<uint8_t>> bytes = readWholeFile(found->path)) image = decodeTextureImage(*bytes);
            if (!image) {
                standIn = texture.replaceableId == 1 ? StandIn::TeamColour
                          : texture.replaceableId == 2 ? StandIn::TeamGlow
                                                       : StandIn::Placeholder;
                warnings_.push_back(label + ": " + found->path + " could not be read as an image; " +
                                    standInName(standIn) + " stands in for it.");
            }
        } else {
            warnings_.push_back(label + " was not found; " + standInName(standIn) + " stands in for it.");
        }
        // Kept after encoding because texture makes its scaled copies from these pixels.
        pixels_[index] = image ? std::move(*image) : standInImage(standIn, options_.team);
        images_.push_back({paths_[index], encodeTga(pixels_[index])});
        return paths_[index];
    }

    // Two textures of one name in different folders, or one named like the placeholder or like a
    // baked copy, each need a file of their own.
    std::string uniqueStem(std::string stem, size_t index) {
        // The insert both tests and reserves the stem. If texture 5 is a second "footman" it
        // becomes "texture5", or "texture5_1" should that be taken too. The empty test comes
        // first, so an empty stem is never reserved.
        for (int n = 0; stem.empty() || !usedStems_.insert(stem).second; ++n) {
            stem = "texture" + std::to_string(index);
            if (n) stem.append("_").append(std::to_string(n));
        }
        return stem;
    }

    const MdxDocument& model_;
    const PackageOptions& options_;
    // Joined straight to the file names, so it must end with a slash.
    const std::string folder_;
    std::vector<ResolvedTexture> resolved_;
    std::vector<std::string> paths_;   // per texture: its own TGA's game path, once converted
    std::vector<std::string> stems_;   // and that file's name without ".tga"
    std::vector<RgbaImage> pixels_;    // and its pixels, for the baked copies
    std::map<std::pair<size_t, float>, std::string> baked_;  // (texture, alpha): the copy's game path
    std::vector<std::string> materialNames_;
    // Reserved from the start, so that no texture can take placeholder.tga.
    std::set<std::string> usedStems_ = {"placeholder"};
    bool placeholderAdded_ = false;
    const bool namesOnly_;
};

}  // namespace

std::string packageName(std::string_view outputName) {
    std::string name = safeName(fileStem(outputName), kMaxPackageName);
    return name.empty() ? "model" : name;
}

std::string skinText(const std::vector<GameReadySurface>& surfaces) {
    std::string skin;
    for (const GameReadySurface& surface : surfaces) {
        std::string name = surface.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        skin += name + "," + surface.shader + "\n";
    }
    return skin;
}

PackageShaderNames packageShaderNames(const MdxDocument& model, const PackageOptions& options) {
    const std::string name = packageName(options.name);
    // The folder rule is the one buildPackage uses, so both give the same names for the same
    // options.
    Builder builder(model, options, options.folder.empty() ? "models/" + name + "/" : options.folder, true);
    PackageShaderNames names;
    names.geosetShaders.assign(model.geosets.size(), {});
    // An empty selection means every geoset; one shorter than the list leaves out the geosets past
    // its end.
    const std::vector<uint8_t>& selected = options.gameReady.geosetSelected;
    for (size_t g = 0; g < model.geosets.size(); ++g)
        if (selected.empty() || (g < selected.size() && selected[g])) names.geosetShaders[g] = builder.geoset(g);
    names.warnings = std::move(builder.warnings_);
    if (!builder.script_.empty())
        names.warnings.push_back("Some materials need the shader script that the game package writes; without it the "
                                 "engine draws those surfaces with its default shader.");
    return names;
}

std::string skinPathBeside(const std::string& md3Path) {
    return (std::filesystem::path(md3Path).parent_path() / (packageName(md3Path) + "_default.skin")).string();
}

Package buildPackage(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options) {
    const MdxDocument& model = *document;
    Package package;
    package.name = packageName(options.name);
    const std::string folder = options.folder.empty() ? "models/" + package.name + "/" : options.folder;
    const std::string stem = options.fileStem.empty() ? package.name : options.fileStem;
    Builder builder(model, options, folder);

    GameReadyOptions gameReady = options.gameReady;
    gameReady.shader.clear();
    gameReady.geosetShaders.assign(model.geosets.size(), {});
    const std::vector<uint8_t>& selected = gameReady.geosetSelected;
    for (size_t g = 0; g < model.geosets.size(); ++g)
        if (selected.empty() || (g < selected.size() && selected[g])) gameReady.geosetShaders[g] = builder.geoset(g);

    // Must follow the loop above, since the export takes its shader names from geosetShaders.
    GameReadyImage image = buildGameReadyMd3(document, gameReady);
    package.report = std::move(image.report);
    // A failed export returns with the name and report only: no files, and none of the Builder's
    // warnings.
    if (!package.report.ok) return package;
    package.report.warnings.insert(package.report.warnings.end(), builder.warnings_.begin(), builder.warnings_.end());

    const std::string md3Path = folder + stem + ".md3";
    package.files.push_back({md3Path, std::move(image.md3)});
    if (gameReady.writeFrameTables) {
        package.files.push_back({animationCfgPath(md3Path), bytesOf(image.animationCfg)});
        package.files.push_back({frameGroupsPath(md3Path), bytesOf(image.frameGroups)});
    }
    package.files.push_back({folder + stem + "_default.skin", bytesOf(skinText(package.report.surfaces))});
    // The script goes under scripts/ and the package's name, whatever folder and stem the other
    // files were given.
    if (!builder.script_.empty()) package.files.push_back({"scripts/" + package.name + ".shader", bytesOf(builder.script_)});
    for (PackageFile& file : builder.images_) package.files.push_back(std::move(file));
    return package;
}

}  // namespace tess
