/*
 * Lists a folder on the first request, under the lock, and answers later requests from the sorted
 * names it kept.
 */
#include "folder_listings.h"

#include <algorithm>

namespace tess {

bool FolderListing::mayHold(const std::string& name) const {
    return !read || std::binary_search(names.begin(), names.end(), name);
}

const FolderListing& FolderListings::listing(const std::filesystem::path& dir) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto [at, added] = listings_.try_emplace(dir.native());
    if (added) {
        FolderListing& l = at->second;
        std::error_code ec;
        std::filesystem::directory_iterator it(dir, ec);
        for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
            l.names.push_back(it->path().filename().string());
        // An error on opening or midway leaves read false, so mayHold answers true and a partial
        // list rules nothing out.
        l.read = !ec;
        std::sort(l.names.begin(), l.names.end());
    }
    return at->second;
}

}  // namespace tess
