#include <filesystem>

#include "io/file_io.h"
#include "io/file_set_writer.h"
#include "package/package.h"
#include "package/zip_archive.h"

namespace tess {

std::optional<Error> writePackageFolder(const std::vector<PackageFile>& files, const std::string& folder) {
    // All or nothing: a package half written, or half replaced, is no package the game can load.
    FileSetWriter set;
    const std::filesystem::path root(folder);
    for (const PackageFile& file : files)
        if (!set.add((root / file.path).string(), file.bytes)) return set.error();
    return set.commit();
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
