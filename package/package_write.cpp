#include <zip.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "io/file_io.h"
#include "io/file_set_writer.h"
#include "package/package.h"

namespace tess {
namespace {

// 2000-01-01 00:00 UTC: any fixed date, so that the archive's bytes depend on its files only.
constexpr time_t kArchiveTime = 946684800;

Error zipError(const std::string& path, zip_error_t* error) {
    Error e(ErrorCode::CannotWrite, path, zip_error_strerror(error));
    if (zip_error_system_type(error) == ZIP_ET_SYS) e.systemError = zip_error_code_system(error);
    return e;
}

}  // namespace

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
    // only once complete and a killed conversion leaves no temporary file of libzip's behind.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        Error e = zipError(path, &error);
        zip_error_fini(&error);
        return e;
    }
    zip_source_keep(buffer);  // the archive's close frees its reference; the bytes are read after
    const auto fail = [&](zip_error_t* why) {
        Error e = zipError(path, why);
        zip_source_free(buffer);
        zip_error_fini(&error);
        return e;
    };
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) return fail(&error);
    for (const PackageFile& file : files) {
        zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, file.path.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        const auto at = static_cast<zip_uint64_t>(index);
        if (index < 0 || zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_mtime(archive, at, kArchiveTime, 0) < 0) {
            if (source && index < 0) zip_source_free(source);
            Error e = zipError(path, zip_get_error(archive));
            zip_discard(archive);
            zip_source_free(buffer);
            zip_error_fini(&error);
            return e;
        }
    }
    if (zip_close(archive) < 0) {
        Error e = zipError(path, zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        zip_error_fini(&error);
        return e;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::vector<uint8_t> bytes;
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0) return fail(zip_source_error(buffer));
    bytes.resize(static_cast<size_t>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return fail(zip_source_error(buffer));
    zip_source_free(buffer);
    zip_error_fini(&error);
    return writeWholeFile(path, bytes);
}

}  // namespace tess
