#pragma once
// A game-ready export as a game package: the MD3 or IQM with its frame tables, a skin naming each
// surface's shader, a shader script for the materials that need one, and every texture the
// materials use as a TGA with alpha, all under models/NAME/ and scripts/ as the game's folders
// hold them. Built in memory; writePackageFolder and writePackageZip put it on disk.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/texture_image.h"
#include "io/error.h"
#include "md3/game_ready.h"
#include "package/model_export.h"
#include "model/mdx_document.h"

namespace tess {

struct PackageOptions {
    // The package's name before packageName makes it safe, usually the output's file name.
    std::string name;
    // The export's options; the materials' layers name every surface's shader (layerShaders).
    GameReadyOptions gameReady;
    // The model file: its folder and those above it are searched for the textures after textureRoots.
    std::string modelPath;
    std::vector<std::string> textureRoots;
    int team = 0;  // whose team colour and glow are looked for and stand in
    // Where the files go and what the model and its skin are called (a player's part: the player's
    // folder, "lower"); empty: models/NAME/ and NAME.
    std::string folder;
    std::string fileStem;
    // The model's format: NAME.md3 or NAME.iqm, with the same skins, shader script and textures.
    OutputFormat format = OutputFormat::Md3;
};

struct PackageFile {
    std::string path;  // a game path: forward slashes, relative, lowercase
    std::vector<uint8_t> bytes;
};

struct Package {
    // The export's report: ok and error, the surfaces with their shaders, and every warning,
    // including each texture that is missing or could not be decoded.
    GameReadyReport report;
    std::string name;
    std::vector<PackageFile> files;  // empty unless report.ok
    // Game paths a folder package must not keep beside its files: an IQM package's MD3 of the same
    // name, which the game would load in its place (it asks for the .md3 first).
    std::vector<std::string> superseded;
};

// Longest package name kept, so that every path under models/NAME/ stays under the engine's 64.
inline constexpr size_t kMaxPackageName = 24;

// The file name's stem (folders and the last extension dropped), lowercased, each character other
// than a-z, 0-9, '_' and '-' made '_'; "model" when nothing is left. A longer one than
// kMaxPackageName is cut and ends in '_' and four characters of a hash of the whole, so that names
// that differ only past the cut give different packages.
std::string packageName(std::string_view outputName);

Package buildPackage(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options);

// The shader names the package would give each surface, found without reading any image: for a
// game-ready MD3 written on its own, whose textures and shader script the user puts in place.
class PackageShaderNames {
public:
    PackageShaderNames(const std::shared_ptr<const MdxDocument>& document, const PackageOptions& options);
    // For GameReadyOptions::layerShaders; it keeps what it needs alive.
    LayerShaders layerShaders() const;
    // Textures that are missing, and that materials of the surfaces written need the package's
    // shader script.
    std::vector<Warning> warnings(const std::vector<GameReadySurface>& surfaces) const;

private:
    struct Naming;
    std::shared_ptr<Naming> naming_;
};

// The skin's text: one "surfacename,shader" line per surface, names lowercased as the engine keeps them.
std::string skinText(const std::vector<GameReadySurface>& surfaces);

// Where the skin of an MD3 written on its own goes: NAME_default.skin beside it, NAME as packageName.
std::string skinPathBeside(const std::string& md3Path);

// Writes each file under the folder, making the folders it needs, all or nothing: every file is
// written beside its destination first and moved into place only once all are complete; a failure
// or a signal that ends the process leaves the folder as it was. Nothing when all was written, else
// the first failure. Once all is in place, the superseded files that are there are removed.
std::optional<Error> writePackageFolder(const std::vector<PackageFile>& files, const std::string& folder,
                                        const std::vector<std::string>& superseded = {});

// Writes the files as a zip archive (deflated, with a fixed date so that the same package gives
// the same bytes); an existing archive is replaced once the new one is complete.
std::optional<Error> writePackageZip(const std::vector<PackageFile>& files, const std::string& path);

}  // namespace tess
