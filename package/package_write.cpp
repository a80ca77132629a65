#include <zip.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "io/file_io.h"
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

std::optional<Error> writePackageFolder(const std::vector<PackageFile>& files, const std::string& folder) {
    const std::filesystem::path root(folder);
    for (const PackageFile& file : files) {
        const std::filesystem::path path = root / file.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return Error::fromErrno(ErrorCode::CannotWrite, path.parent_path().string(), ec.value());
        if (std::optional<Error> why = writeWholeFile(path.string(), file.bytes)) return why;
    }
    return std::nullopt;
}

std::optional<Error> writePackageZip(const std::vector<PackageFile>& files, const std::string& path) {
    int code = 0;
    // libzip writes a temporary file beside the archive and renames it into place on zip_close.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        Error e = zipError(path, &error);
        zip_error_fini(&error);
        return e;
    }
    for (const PackageFile& file : files) {
        zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, file.path.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            Error e = zipError(path, zip_get_error(archive));
            zip_discard(archive);
            return e;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 0) < 0 || zip_file_set_mtime(archive, at, kArchiveTime, 0) < 0) {
            Error e = zipError(path, zip_get_error(archive));
            zip_discard(archive);
            return e;
        }
    }
    if (zip_close(archive) < 0) {
        Error e = zipError(path, zip_get_error(archive));
        zip_discard(archive);
        return e;
    }
    return std::nullopt;
}

}  // namespace tess
