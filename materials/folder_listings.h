#pragma once
// The entry names of folders, each folder read once and kept: looking up a model's textures tries
// the same few folders (a game tree's Textures folder holds thousands of files) for every texture,
// under every root and with every extension, and most of those names are not there; one listing
// answers them all without asking the system for each. A folder changed after its first listing is
// seen as it was. Safe to share between threads.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tess {

struct FolderListing {
    bool read = false;               // false: the folder could not be listed (or not to the end)
    std::vector<std::string> names;  // its entries, sorted

    // Whether the folder may hold an entry of exactly this name: always, when it was not read (the
    // system alone can tell then).
    bool mayHold(const std::string& name) const;
};

class FolderListings {
public:
    // The listing of dir. The reference stays valid as long as this object.
    const FolderListing& listing(const std::filesystem::path& dir);

private:
    std::mutex lock_;
    std::map<std::string, FolderListing, std::less<>> listings_;  // by the folder's path; nodes never move
};

}  // namespace tess
