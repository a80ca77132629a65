#pragma once
// Finding the files a model's textures name. A model stores paths as the game's archives hold them
// (`Textures\Footman.blp`: backslashes, any letter case); on disk the same files sit under some
// folder the user extracted them to, with whatever letter case the extraction gave them.
//
// Only the components of the stored path are followed, one directory listing per component, under
// roots given in order; nothing else is read, and no walk is unbounded.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "materials/folder_listings.h"
#include "model/mdx_document.h"

namespace tess {

// How many folders above the model's own are searched at most.
inline constexpr int kMaxFoldersAbove = 32;

// Where textures are looked for, in order: the explicit roots as given, then the model's folder and
// each folder above it up to the file system root (at most kMaxFoldersAbove above). A folder that
// comes twice is searched once, where it first comes. An empty model path adds no folders.
std::vector<std::string> textureSearchRoots(const std::vector<std::string>& explicitRoots,
                                            const std::string& modelPath);

struct TextureFound {
    std::string path;  // the file, the root joined with the names as they are on disk
};

enum class MissingReason {
    NotFound,          // no root holds the path
    NothingToLookFor,  // an empty path, or a replaceable id without a known image
    LeavesTheRoot,     // the path climbs out of its root ("..") and is not followed
};

struct TextureMissing {
    std::string lookedFor;  // the stored or the replaceable's path; empty for a replaceable without one
    MissingReason reason = MissingReason::NotFound;
};

using TextureLookup = std::variant<TextureFound, TextureMissing>;

// How many directories one lookup lists under one root at most (the exact names need no listing).
inline constexpr int kMaxListingsPerRoot = 256;

// The extensions tried in this order for a stored path that is not found as it is.
inline constexpr const char* kImageExtensions[] = {".dds", ".blp", ".tga"};

// The stored path under the first root that holds it as a regular file (symbolic links followed),
// or, when that root does not, the path with each of kImageExtensions in place of its extension.
// Each component is matched against its directory's entries: the exact name first, then the names
// equal but for ASCII letter case in lexicographic order; the first under which the rest of the
// path is found wins, so the result is deterministic. Backslashes and slashes both separate; empty
// and "." components are skipped.
TextureLookup lookUpTexturePath(std::string_view storedPath, const std::vector<std::string>& roots);
// The same, the folders listed through listings (shared by the lookups of a run).
TextureLookup lookUpTexturePath(std::string_view storedPath, const std::vector<std::string>& roots,
                                FolderListings& listings);

// The path the game uses for a replaceable id (`ReplaceableTextures\...`), with the team as two
// digits for team colour (1) and team glow (2), clamped to 0..11; empty for ids without one.
std::string replaceableTexturePath(uint32_t replaceableId, int team);

// What a texture that is not found is shown with.
enum class StandIn {
    None,         // found: the file itself
    TeamColour,   // teamColourImage
    TeamGlow,     // teamGlowImage
    Placeholder,  // placeholderImage
};

struct ResolvedTexture {
    uint32_t replaceableId = 0;
    TextureLookup lookup;
    StandIn standIn = StandIn::None;

    bool found() const { return std::holds_alternative<TextureFound>(lookup); }
};

// Every texture of the document, in its order: a path (replaceable id 0) as stored, a replaceable
// by its known path for the team (clamped to 0..11), under textureSearchRoots(roots, modelPath).
// Team colour and team glow that are not found get their generated stand-in, anything else that is
// not found the placeholder.
std::vector<ResolvedTexture> resolveTextures(const MdxDocument& document, const std::string& modelPath,
                                             const std::vector<std::string>& roots, int team);

}  // namespace tess
