#include "package/package.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <variant>

#include "image/image_write.h"
#include "io/file_io.h"
#include "io/letter_case.h"
#include "materials/team_colour.h"
#include "materials/texture_lookup.h"
#include "package/shader_text.h"

namespace tess {
namespace {

// Lowercase, and only what every file system and the engine's paths take.
std::string safeName(std::string_view text, size_t limit) {
    std::string out;
    for (char c : text) {
        if (out.size() == limit) break;
        const char lower = lowerAscii(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_' || lower == '-')
            out += lower;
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

    // The shader names of one geoset's runs: each run's layers as stages, a run drawn over others
    // placed after them.
    std::vector<std::string> runs(std::span<const LayerRun> runs) {
        std::vector<std::string> names;
        std::vector<int> sorts;
        for (const LayerRun& run : runs) {
            if (run.material < 0) {
                names.push_back(geoset(static_cast<size_t>(run.geoset)));
                sorts.push_back(engineSort({}));
                continue;
            }
            const std::vector<ShaderLayer> stages = this->stages(run);
            ShaderPlacement placement;
            if (!run.drawnOver.empty()) {
                placement.polygonOffset = true;
                placement.sort = engineSort(stages);
                for (size_t j : run.drawnOver)
                    if (j < sorts.size()) placement.sort = std::max(placement.sort, sorts[j] + 1);
            }
            sorts.push_back(placement.sort > 0 ? placement.sort : engineSort(stages));
            names.push_back(shader(run, stages, placement));
        }
        return names;
    }

    // The shader name of the geoset's whole material as it is drawn when no layer's alpha changes.
    std::string geoset(size_t index) {
        const uint32_t id = model_.geosets[index].materialId;
        if (id >= model_.materials.size()) {
            warnings_.emplace_back(WarningCode::GameReady, "Geoset " + std::to_string(index) + " names material " +
                                                               std::to_string(id) +
                                                               ", which the model does not have; the grey placeholder stands in for it.")
                .geoset = static_cast<int32_t>(index);
            return placeholder();
        }
        const Material& material = model_.materials[id];
        if (material.layers.empty()) {
            warnings_.emplace_back(WarningCode::GameReady,
                                   "Material " + std::to_string(id) + " has no layers; the grey placeholder stands in for it.");
            return placeholder();
        }
        LayerRun run{.geoset = static_cast<int32_t>(index), .material = static_cast<int32_t>(id), .layers = {}, .alphas = {}, .animated = false, .drawnOver = {}};
        for (size_t l = 0; l < material.layers.size(); ++l) {
            // An alpha track has no one value to bake: the image is used as it is.
            const MaterialLayer& layer = material.layers[l];
            run.layers.push_back(static_cast<int32_t>(l));
            run.alphas.push_back(layer.alphaTrack.keys.empty() ? layer.alpha : 1.0f);
        }
        return shader(run, stages(run), {});
    }

    // The script text of the shaders among these names, in the order they were made.
    std::string script(const std::vector<std::string>& used) const {
        const std::set<std::string> wanted(used.begin(), used.end());
        std::string text;
        for (const auto& [name, block] : scripts_)
            if (wanted.count(name)) text += block;
        return text;
    }

    std::vector<Warning> warnings_;
    std::vector<PackageFile> images_;

private:
    std::vector<ShaderLayer> stages(const LayerRun& run) {
        const Material& material = model_.materials[static_cast<size_t>(run.material)];
        const std::string label = "Material " + std::to_string(run.material);
        std::vector<ShaderLayer> stages;
        for (size_t i = 0; i < run.layers.size(); ++i) {
            const auto l = static_cast<size_t>(run.layers[i]);
            const MaterialLayer& layer = material.layers[l];
            ShaderLayer& stage = stages.emplace_back();
            stage.filterMode = layer.filterMode;
            stage.shadingFlags = layer.shadingFlags;
            if (layer.textureId >= 0 && static_cast<size_t>(layer.textureId) < model_.textures.size()) {
                stage.map = texture(static_cast<size_t>(layer.textureId), i < run.alphas.size() ? run.alphas[i] : 1.0f);
            } else {
                const std::string warning = label + ", layer " + std::to_string(l) + " names texture " +
                                            std::to_string(layer.textureId) +
                                            ", which the model does not have; the grey placeholder stands in for it.";
                if (warned_.insert(warning).second) warnings_.emplace_back(WarningCode::GameReady, warning);
                stage.map = placeholder();
            }
        }
        return stages;
    }

    // The name of these stages: the image itself for a plain one, else a script's, adding the
    // script on first use. The whole material drawn as it is keeps the material's name ("mat3");
    // a run of some of its layers is named after them ("mat3l1", "mat3l0l2"; "o" when placed over
    // others), and another run of the same layers with other alphas or placement gets "v2", "v3", ...
    std::string shader(const LayerRun& run, const std::vector<ShaderLayer>& stages, const ShaderPlacement& placement) {
        const ShaderKey key{run.material, run.layers, run.alphas, placement.polygonOffset, placement.sort};
        if (auto it = shaderNames_.find(key); it != shaderNames_.end()) return it->second;
        std::string& name = shaderNames_[key];
        if (isPlainImage(stages) && !placement.polygonOffset && placement.sort == 0) return name = stages[0].map;
        const Material& material = model_.materials[static_cast<size_t>(run.material)];
        std::string base = folder_ + "mat" + std::to_string(run.material);
        if (run.layers.size() != material.layers.size() || placement.polygonOffset) {
            for (int32_t l : run.layers) base += "l" + std::to_string(l);
            if (placement.polygonOffset) base += "o";
        }
        // Within the engine's 63 characters whatever the number of layers.
        if (base.size() > 56) base = folder_ + "mat" + std::to_string(run.material) + "r";
        const int n = ++basesUsed_[base];
        name = n == 1 ? base : base + "v" + std::to_string(n);
        scripts_.emplace_back(name, shaderText(name, stages, placement));
        return name;
    }

    using ShaderKey = std::tuple<int32_t, std::vector<int32_t>, std::vector<float>, bool, int>;
    std::map<ShaderKey, std::string> shaderNames_;
    std::map<std::string, int> basesUsed_;
    std::vector<std::pair<std::string, std::string>> scripts_;  // name and block, in the order made
    std::set<std::string> warned_;

    // The texture's own TGA, decoding it (or taking its stand-in) on first use.
    std::string plainTexture(size_t index) {
        if (index >= paths_.size()) {
            paths_.resize(index + 1);
            stems_.resize(index + 1);
            pixels_.resize(index + 1);
        }
        if (!paths_[index].empty()) return paths_[index];
        if (resolved_.empty())
            resolved_ = resolveTextures(model_, options_.modelPath, options_.textureRoots, options_.team);
        const Texture& texture = model_.textures[index];
        const ResolvedTexture& where = resolved_[index];
        const std::string stored =
            texture.replaceableId ? replaceableTexturePath(texture.replaceableId, options_.team) : texture.path;
        stems_[index] = uniqueStem(safeName(fileStem(stored), kMaxStem), index);
        const std::string label = "Texture " + std::to_string(index) + (stored.empty() ? "" : " (" + stored + ")");
        paths_[index] = folder_ + stems_[index] + ".tga";
        if (namesOnly_) {
            if (!std::holds_alternative<TextureFound>(where.lookup))
                missing(label + " was not found; the skin names " + paths_[index] + " for it.", stored);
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
                missing(label + ": " + found->path + " could not be read as an image; " + standInName(standIn) +
                            " stands in for it.",
                        found->path);
            }
        } else {
            missing(label + " was not found; " + standInName(standIn) + " stands in for it.", stored);
        }
        pixels_[index] = image ? std::move(*image) : standInImage(standIn, options_.team);
        images_.push_back({paths_[index], encodeTga(pixels_[index])});
        return paths_[index];
    }

    void missing(std::string sentence, const std::string& file) {
        warnings_.emplace_back(WarningCode::MissingTexture, std::move(sentence)).file = file;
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
    const std::string folder_;
    std::vector<ResolvedTexture> resolved_;
    std::vector<std::string> paths_;   // per texture: its own TGA's game path, once converted
    std::vector<std::string> stems_;   // and that file's name without ".tga"
    std::vector<RgbaImage> pixels_;    // and its pixels, for the baked copies
    std::map<std::pair<size_t, float>, std::string> baked_;  // (texture, alpha): the copy's game path
    std::set<std::string> usedStems_ = {"placeholder"};
    bool placeholderAdded_ = false;
    const bool namesOnly_;
};

}  // namespace

std::string packageName(std::string_view outputName) {
    const std::string name = safeName(fileStem(outputName), std::string::npos);
    if (name.empty()) return "model";
    if (name.size() <= kMaxPackageName) return name;
    // Cut, the name keeps four characters of a hash of all of it, so that names that differ only
    // past the cut (unit_a, unit_b) stay apart: FNV-1a, in base 36.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    std::string tail;
    for (int i = 0; i < 4; ++i, hash /= 36) tail += "0123456789abcdefghijklmnopqrstuvwxyz"[hash % 36];
    return name.substr(0, kMaxPackageName - 5) + "_" + tail;
}

std::string skinText(const std::vector<GameReadySurface>& surfaces) {
    std::string skin;
    for (const GameReadySurface& surface : surfaces) {
        skin += lowerAscii(surface.name) + "," + surface.shader + "\n";
    }
    return skin;
}

namespace {

std::string packageFolder(const PackageOptions& options) {
    return options.folder.empty() ? "models/" + packageName(options.name) + "/" : options.folder;
}

}  // namespace

struct PackageShaderNames::Naming {
    Naming(const std::shared_ptr<const MdxDocument>& d, const PackageOptions& o)
        : document(d), options(o), builder(*document, options, packageFolder(options), true) {}
    std::shared_ptr<const MdxDocument> document;
    PackageOptions options;
    Builder builder;
};

PackageShaderNames::PackageShaderNames(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options)
    : naming_(std::make_shared<Naming>(document, options)) {}

LayerShaders PackageShaderNames::layerShaders() const {
    return [naming = naming_](std::span<const LayerRun> runs) { return naming->builder.runs(runs); };
}

std::vector<Warning> PackageShaderNames::warnings(const std::vector<GameReadySurface>& surfaces) const {
    std::vector<Warning> warnings = naming_->builder.warnings_;
    std::vector<std::string> used;
    for (const GameReadySurface& s : surfaces) used.push_back(s.shader);
    if (!naming_->builder.script(used).empty())
        warnings.emplace_back(WarningCode::ShaderScript,
                              "Some materials need the shader script that the game package writes; without it the "
                              "engine draws those surfaces with its default shader.");
    return warnings;
}

std::string skinPathBeside(const std::string& md3Path) {
    return (std::filesystem::path(md3Path).parent_path() / (packageName(md3Path) + "_default.skin")).string();
}

Package buildPackage(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options) {
    const MdxDocument& model = *document;
    Package package;
    package.name = packageName(options.name);
    const std::string folder = packageFolder(options);
    const std::string stem = options.fileStem.empty() ? package.name : options.fileStem;
    Builder builder(model, options, folder);

    GameReadyOptions gameReady = options.gameReady;
    gameReady.shader.clear();
    gameReady.geosetShaders.clear();
    gameReady.layerShaders = [&builder](std::span<const LayerRun> runs) { return builder.runs(runs); };

    GameReadyModel image = buildGameReadyModel(document, gameReady, options.format);
    package.report = std::move(image.report);
    if (!package.report.ok) return package;
    package.report.warnings.insert(package.report.warnings.end(), builder.warnings_.begin(), builder.warnings_.end());

    const std::string modelPath = folder + stem + "." + outputFormatName(options.format);
    if (options.format == OutputFormat::Iqm) package.superseded = {folder + stem + ".md3", frameGroupsPath(folder + stem + ".md3")};
    package.files.push_back({modelPath, std::move(image.bytes)});
    if (gameReady.writeFrameTables) {
        package.files.push_back({animationCfgPath(modelPath), bytesOf(image.animationCfg)});
        package.files.push_back({frameGroupsPath(modelPath), bytesOf(image.frameGroups)});
    }
    package.files.push_back({folder + stem + "_default.skin", bytesOf(skinText(package.report.surfaces))});
    std::vector<std::string> used;
    for (const GameReadySurface& s : package.report.surfaces) used.push_back(s.shader);
    if (const std::string script = builder.script(used); !script.empty())
        package.files.push_back({"scripts/" + package.name + ".shader", bytesOf(script)});
    for (PackageFile& file : builder.images_) package.files.push_back(std::move(file));
    return package;
}

}  // namespace tess
