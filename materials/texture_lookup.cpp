#include "texture_lookup.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "io/letter_case.h"
#include "team_colour.h"

namespace tess {

namespace fs = std::filesystem;

namespace {

// Absolute, without "." or ".." and without a trailing separator, so that equal folders compare
// equal and parent_path climbs one folder at a time.
fs::path normalFolder(const fs::path& folder) {
    std::error_code ec;
    // The error_code overload does not throw for a file system error; the folder is then used as
    // given.
    fs::path p = fs::absolute(folder, ec);
    if (ec)
        p = folder;
    p = p.lexically_normal();
    // Normalising "a/b/" keeps the trailing separator, which shows as an empty filename;
    // parent_path then yields "a/b". A bare root has no relative part and stays as it is.
    if (p.has_relative_path() && !p.has_filename())
        p = p.parent_path();
    return p;
}

enum class EntryKind { Directory, File };

// status follows symbolic links, and an entry that cannot be examined counts as neither kind, so
// the search passes over it.
bool isKind(const fs::path& p, EntryKind kind) {
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    return kind == EntryKind::Directory ? fs::is_directory(status) : fs::is_regular_file(status);
}

// The entries of dir other than the exact name that equal it but for letter case, of the kind asked
// for, in lexicographic order. Entries of the other kind are passed over, so a file `textures` does
// not hide a folder `Textures`.
std::vector<std::string> caseVariants(const fs::path& dir, const std::string& name, EntryKind kind,
                                      FolderListings& listings) {
    std::vector<std::string> variants;
    for (const std::string& entry : listings.listing(dir).names)
        if (entry != name && equalIgnoringCase(entry, name) && isKind(dir / entry, kind))
            variants.push_back(entry);
    return variants;
}

struct SplitPath {
    std::vector<std::string> components;
    bool leavesTheRoot = false;
};

SplitPath splitStoredPath(std::string_view stored) {
    SplitPath split;
    size_t start = 0;
    // start may equal the size after a trailing separator or for an empty path; substr then gives
    // an empty component, which is dropped.
    while (start <= stored.size()) {
        size_t end = stored.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = stored.size();
        const std::string_view component = stored.substr(start, end - start);
        // Any ".." marks the whole path, even one such as "a\..\b" that would end up inside the
        // root. A leading separator merely gives an empty component, so such a path is still taken
        // relative to the root.
        if (component == "..")
            split.leavesTheRoot = true;
        else if (!component.empty() && component != ".")
            split.components.emplace_back(component);
        start = end + 1;
    }
    return split;
}

// Extracted archives often split one folder into several that differ in case (`Textures` and
// `textures`), so a component tries the exact name, then each case variant in order, until the rest
// of the path is found under one. listingsLeft bounds the directories listed for one lookup.
std::optional<fs::path> findUnder(const fs::path& at, const std::vector<std::string>& components, size_t i,
                                  int& listingsLeft, FolderListings& listings) {
    const bool last = i + 1 == components.size();
    const EntryKind kind = last ? EntryKind::File : EntryKind::Directory;
    auto descend = [&](const fs::path& entry) -> std::optional<fs::path> {
        if (last)
            return entry;
        return findUnder(entry, components, i + 1, listingsLeft, listings);
    };
    if (listings.listing(at).mayHold(components[i]))
        if (fs::path exact = at / components[i]; isKind(exact, kind))
            if (std::optional<fs::path> found = descend(exact))
                return found;
    if (listingsLeft <= 0)
        return std::nullopt;
    --listingsLeft;
    for (const std::string& variant : caseVariants(at, components[i], kind, listings))
        if (std::optional<fs::path> found = descend(at / variant))
            return found;
    return std::nullopt;
}

// The stored path, then the same path with each of the game's image extensions in place of its own
// (models name `.blp`, `.tif` or `.dds` files whatever the archive holds beside them).
std::vector<std::vector<std::string>> nameTrials(const std::vector<std::string>& components) {
    std::vector<std::vector<std::string>> trials{components};
    const std::string& last = components.back();
    const size_t dot = last.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
    for (const char* extension : kImageExtensions) {
        std::vector<std::string> trial = components;
        trial.back() = stem + extension;
        if (!equalIgnoringCase(trial.back(), last)) trials.push_back(std::move(trial));
    }
    return trials;
}

}  // namespace

std::vector<std::string> textureSearchRoots(const std::vector<std::string>& explicitRoots,
                                            const std::string& modelPath) {
    std::vector<fs::path> folders;
    // Comparing paths directly finds duplicates because each folder added has been through
    // normalFolder or is a parent of one that has.
    auto add = [&](fs::path folder) {
        for (const fs::path& known : folders)
            if (known == folder)
                return;
        folders.push_back(std::move(folder));
    };
    for (const std::string& root : explicitRoots)
        if (!root.empty())
            add(normalFolder(root));
    if (!modelPath.empty()) {
        // A bare file name has an empty parent, which stands for the current directory.
        const fs::path modelFolder = fs::path(modelPath).parent_path();
        fs::path folder = normalFolder(modelFolder.empty() ? fs::path(".") : modelFolder);
        add(folder);
        for (int above = 0; above < kMaxFoldersAbove; ++above) {
            // The parent of a root directory is that directory itself, so equality marks the top.
            fs::path parent = folder.parent_path();
            if (parent == folder || parent.empty())
                break;  // the file system root
            add(parent);
            folder = std::move(parent);
        }
    }
    std::vector<std::string> roots;
    roots.reserve(folders.size());
    for (const fs::path& folder : folders)
        roots.push_back(folder.string());
    return roots;
}

TextureLookup lookUpTexturePath(std::string_view storedPath, const std::vector<std::string>& roots) {
    FolderListings listings;
    return lookUpTexturePath(storedPath, roots, listings);
}

TextureLookup lookUpTexturePath(std::string_view storedPath, const std::vector<std::string>& roots,
                                FolderListings& listings) {
    const SplitPath split = splitStoredPath(storedPath);
    if (split.leavesTheRoot)
        return TextureMissing{std::string(storedPath), MissingReason::LeavesTheRoot};
    if (split.components.empty())
        return TextureMissing{std::string(storedPath), MissingReason::NothingToLookFor};
    const std::vector<std::vector<std::string>> candidates = nameTrials(split.components);
    for (const std::string& root : roots) {
        int listingsLeft = kMaxListingsPerRoot;
        for (const std::vector<std::string>& components : candidates)
            if (std::optional<fs::path> found = findUnder(root, components, 0, listingsLeft, listings))
                return TextureFound{found->string()};
    }
    return TextureMissing{std::string(storedPath), MissingReason::NotFound};
}

std::string replaceableTexturePath(uint32_t replaceableId, int team) {
    // Room for two digits and the null, which suffices because clampTeam keeps the number within 0
    // to 11.
    char nn[3];
    std::snprintf(nn, sizeof nn, "%02d", clampTeam(team));
    // The paths use backslashes like stored ones, so they go through the same splitting and case
    // matching. The team affects only ids 1 and 2.
    switch (replaceableId) {
    case 1: return std::string("ReplaceableTextures\\TeamColor\\TeamColor") + nn + ".blp";
    case 2: return std::string("ReplaceableTextures\\TeamGlow\\TeamGlow") + nn + ".blp";
    case 11: return "ReplaceableTextures\\Cliff\\Cliff0.blp";
    case 31: return "ReplaceableTextures\\LordaeronTree\\LordaeronSummerTree.blp";
    case 32: return "ReplaceableTextures\\AshenvaleTree\\AshenTree.blp";
    case 33: return "ReplaceableTextures\\BarrensTree\\BarrensTree.blp";
    case 34: return "ReplaceableTextures\\NorthrendTree\\NorthTree.blp";
    case 35: return "ReplaceableTextures\\Mushroom\\MushroomTree.blp";
    case 36: return "ReplaceableTextures\\RuinsTree\\RuinsTree.blp";
    case 37: return "ReplaceableTextures\\OutlandMushroomTree\\MushroomTree.blp";
    default: return {};
    }
}

std::vector<ResolvedTexture> resolveTextures(const MdxDocument& document, const std::string& modelPath,
                                             const std::vector<std::string>& roots, int team) {
    const std::vector<std::string> searched = textureSearchRoots(roots, modelPath);
    FolderListings listings;  // the textures of one model mostly sit in the same few folders
    std::vector<ResolvedTexture> resolved;
    resolved.reserve(document.textures.size());
    for (const Texture& texture : document.textures) {
        ResolvedTexture r{texture.replaceableId, TextureMissing{}, StandIn::None};
        if (texture.replaceableId == 0) {
            r.lookup = lookUpTexturePath(texture.path, searched, listings);
        } else {
            const std::string known = replaceableTexturePath(texture.replaceableId, team);
            r.lookup = known.empty() ? TextureLookup{TextureMissing{{}, MissingReason::NothingToLookFor}}
                                     : lookUpTexturePath(known, searched, listings);
        }
        if (!r.found())
            r.standIn = texture.replaceableId == 1   ? StandIn::TeamColour
                        : texture.replaceableId == 2 ? StandIn::TeamGlow
                                                     : StandIn::Placeholder;
        resolved.push_back(std::move(r));
    }
    return resolved;
}

}  // namespace tess
