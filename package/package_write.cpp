#include <filesystem>

#include "io/file_io.h"
#include "io/file_set_writer.h"
#include "package/package.h"
#include "package/zip_archive.h"

namespace tess {

std::optional<Error> writePackageFolder(const std::vector<PackageFile>& files, const std::string& folder,
                                        const std::vector<std::string>& superseded) {
    // All or nothing: a package half written, or half replaced, is no package the game can load.
    FileSetWriter set;
    const std::filesystem::path root(folder);
    for (const PackageFile& file : files)
        if (!set.add((root / file.path).string(), file.bytes)) return set.error();
    if (std::optional<Error> why = set.commit()) return why;
    for (const std::string& path : superseded) {
        std::error_code ec;
        const std::filesystem::path stale = root / path;
        if (std::filesystem::remove(stale, ec) || !ec) continue;
        return Error(ErrorCode::CannotWrite, stale.string(), "it cannot be removed (" + ec.message() + "), and the game would load it in place of the new model");
    }
    return std::nullopt;
}

std::optional<Error> writePackageZip(const std::vector<PackageFile>& files, const std::string& path) {
    // The archive is made in memory and written as one file, so that it replaces an existing one
    // only once complete.
    std::vector<ZipEntry> entries;
    entries.reserve(files.size());
    for (const PackageFile& file : files) entries.push_back(ZipEntry{file.path, file.bytes});
    const Result<std::vector<uint8_t>> archive = zipArchive(entries, path);
    if (!archive) return archive.error();
    return writeWholeFile(path, *archive);
}

}  // namespace tess
