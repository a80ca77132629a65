#pragma once
// A zip archive made in memory, as the game's loader reads it: each entry deflated at the highest
// level, a fixed date, no extra fields, no zip64 (the loader knows none). Entries are deflated on
// every core at once, and an entry larger than kZipPieceSize in pieces of that size: each piece
// deflated with the 32 KiB before it as its dictionary and ended on a byte boundary, so that the
// pieces joined in order are one deflate stream. The pieces do not depend on the number of
// threads, so the same files always give the same bytes; an entry of one piece is deflated as a
// single call of zlib would.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"

namespace tess {

inline constexpr size_t kZipPieceSize = size_t{1} << 20;

struct ZipEntry {
    std::string path;  // as stored: forward slashes; flagged as UTF-8 when it is not ASCII
    std::span<const uint8_t> bytes;
};

// The archive of the entries in their order; a path that comes again keeps its first place and
// takes the later bytes. TooLarge when an entry, a path or the archive exceeds what the format holds
// without zip64; the archive's path for the error is archivePath.
Result<std::vector<uint8_t>> zipArchive(const std::vector<ZipEntry>& entries, const std::string& archivePath);

}  // namespace tess
