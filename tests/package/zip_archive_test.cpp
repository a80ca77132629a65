// The .pk3 archive against libzip: the same files written by libzip at its highest level give the
// same bytes while every entry fits one piece, and libzip reads back (and checks the CRC of) every
// entry, a piecewise deflated one included.
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "package/zip_archive.h"

namespace tess {
namespace {

struct File {
    std::string path;
    std::vector<uint8_t> bytes;
};

std::vector<ZipEntry> entriesOf(const std::vector<File>& files) {
    std::vector<ZipEntry> entries;
    for (const File& f : files) entries.push_back(ZipEntry{f.path, f.bytes});
    return entries;
}

// The archive libzip writes for the files: deflated at its default (highest) level, dated
// 2000-01-01 00:00 (libzip takes the date's fields in local time: here UTC), a path that comes
// again overwriting the earlier one.
std::vector<uint8_t> libzipArchive(const std::vector<File>& files) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const File& f : files) {
        zip_source_t* source = zip_source_buffer(archive, f.bytes.data(), f.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, f.path.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 946684800, 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& c : b) c = static_cast<uint8_t>(g());
    return b;
}

// Like a frame table of vertices: repeats with variation, so that matches reach across pieces.
std::vector<uint8_t> vertexLikeBytes(size_t n) {
    std::mt19937 g(7);
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i % 64) * 3 + (g() % 4 == 0 ? g() % 8 : 0));
    return b;
}

// Each entry's path and bytes as libzip reads them back, the whole archive checked for consistency.
std::vector<File> readBack(const std::vector<uint8_t>& archiveBytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archiveBytes.data(), archiveBytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    std::vector<File> files;
    if (!archive) {
        ADD_FAILURE() << zip_error_strerror(&error);
        zip_source_free(source);
        return files;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(archive, at, 0, &stat);
        File f{zip_get_name(archive, at, 0), std::vector<uint8_t>(static_cast<size_t>(stat.size))};
        zip_file_t* entry = zip_fopen_index(archive, at, 0);
        EXPECT_EQ(zip_fread(entry, f.bytes.data(), f.bytes.size()), static_cast<zip_int64_t>(f.bytes.size())) << f.path;
        uint8_t past = 0;
        EXPECT_EQ(zip_fread(entry, &past, 1), 0) << f.path << ": its end and its CRC";
        zip_fclose(entry);
        files.push_back(std::move(f));
    }
    zip_close(archive);
    zip_error_fini(&error);
    return files;
}

bool sameFiles(const std::vector<File>& a, const std::vector<File>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].bytes != b[i].bytes) return false;
    return true;
}

TEST(ZipArchive, OnePieceEntriesAreTheBytesLibzipWrites) {
    const std::vector<File> files = {
        {"models/unit/empty.cfg", {}},
        {"models/unit/unit_default.skin", {'t', 'a', 'g', '_', 'h', 'e', 'a', 'd', ',', '\n'}},
        {"models/unit/noise.tga", randomBytes(5000, 1)},  // deflates larger than it is
        {"models/unit/\xc3\xa9t\xc3\xa9.tga", {1, 2, 3}},  // a UTF-8 name
        {"models/unit/again.tga", {1}},
        {"models/unit/whole.md3", vertexLikeBytes(kZipPieceSize)},
        {"models/unit/again.tga", {2, 2}},  // overwrites where it first came
    };
    const Result<std::vector<uint8_t>> archive = zipArchive(entriesOf(files), "unit.pk3");
    ASSERT_TRUE(archive.ok()) << archive.error().message();
    EXPECT_EQ(*archive, libzipArchive(files));
}

TEST(ZipArchive, PiecewiseEntriesReadBackAsOneStreamEach) {
    const std::vector<File> files = {
        {"models/unit/unit.md3", vertexLikeBytes(2 * kZipPieceSize + 12345)},
        {"models/unit/skin.tga", randomBytes(kZipPieceSize + 1, 2)},
        {"scripts/unit.shader", {'{', '}'}},
    };
    const Result<std::vector<uint8_t>> archive = zipArchive(entriesOf(files), "unit.pk3");
    ASSERT_TRUE(archive.ok()) << archive.error().message();
    EXPECT_TRUE(sameFiles(readBack(*archive), files));
    // The dictionaries carry matches across the pieces: about what one stream would hold.
    EXPECT_LT(archive->size(), libzipArchive(files).size() * 101 / 100);
    const Result<std::vector<uint8_t>> again = zipArchive(entriesOf(files), "unit.pk3");
    EXPECT_EQ(*again, *archive);
}

}  // namespace
}  // namespace tess
