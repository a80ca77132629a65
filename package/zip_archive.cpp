/*
 * Builds the whole archive in memory in three passes. Repeated paths are folded and sizes checked,
 * the entries are cut into pieces that several threads deflate, and then one thread joins the
 * results in entry order and adds the central directory and its end record. The piece list is the
 * only data the threads write to, and each piece has a single owner while they run. A worker
 * cannot return an error, so it marks its piece, and the joining pass turns that mark into the
 * result's error.
 */
#include "package/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace tess {
namespace {

// 2000-01-01 00:00 as the archive's local time fields hold it, in every time zone, so that the
// archive's bytes depend on its files only.
constexpr uint16_t kDosTime = 0;
// The year since 1980 sits from bit 9 up, the month in bits 5 to 8, the day below: (20 << 9) | 32
// | 1 = 0x2821.
constexpr uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr uint16_t kVersionMadeBy = (3 << 8) | 63;  // Unix, format 6.3
constexpr uint16_t kVersionNeeded = 20;             // deflate
constexpr uint16_t kFlagMaximumCompression = 1 << 1;
constexpr uint16_t kFlagUtf8Name = 1 << 11;
constexpr uint16_t kMethodDeflate = 8;
// The upper 16 bits hold the Unix file mode, which readers look for because kVersionMadeBy names
// Unix as the host.
constexpr uint32_t kExternalRegularFile = 0100666u << 16;  // a regular file, readable and writable by all
constexpr uInt kWindow = 32768;

// One thread's unit of work: the half-open range [begin, end) of an entry, and the results for
// that range.
struct Piece {
    size_t entry = 0;
    size_t begin = 0, end = 0;  // of the entry's bytes
    std::vector<uint8_t> deflated;
    uLong crc = 0;
    bool failed = false;
};

// Deflates one piece: at the level, window and memory the whole entry would have, primed with the
// window before it, finished on a byte boundary (a sync flush) unless it is the entry's last.
void deflatePiece(std::span<const uint8_t> entry, Piece& piece) {
    z_stream z{};
    // Negative window bits ask for raw deflate, without zlib's header and checksum, which a zip
    // entry must not contain and which would break the joining of pieces.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.failed = true;
        return;
    }
    // An entry's first piece has nothing before it and is not primed. The second begins at
    // 1048576, so its dictionary starts at 1015808.
    const size_t primed = std::min<size_t>(piece.begin, kWindow);
    if (primed > 0 && deflateSetDictionary(&z, entry.data() + piece.begin - primed, static_cast<uInt>(primed)) != Z_OK)
        piece.failed = true;
    const size_t size = piece.end - piece.begin;
    // deflateBound covers a single finishing call; the extra 16 bytes leave room for the empty
    // stored block that a sync flush appends.
    piece.deflated.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<Bytef*>(entry.data() + piece.begin);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = piece.deflated.data();
    z.avail_out = static_cast<uInt>(piece.deflated.size());
    // An empty entry's only piece has end 0, equal to the size, so it is finished too and yields a
    // valid empty stream.
    const bool last = piece.end == entry.size();
    // After a failed priming deflate is skipped, but control still reaches deflateEnd, which frees
    // the stream.
    const int status = piece.failed ? Z_STREAM_ERROR : deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (status != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) piece.failed = true;
    piece.deflated.resize(piece.deflated.size() - z.avail_out);
    deflateEnd(&z);
    // The checksum covers the uncompressed bytes of this piece alone, so that zipArchive can
    // combine the pieces' values without reading the data again.
    piece.crc = crc32_z(0, entry.data() + piece.begin, size);
}

// Every piece deflated, on as many threads as there are pieces and cores.
void deflateAll(const std::vector<ZipEntry>& entries, std::vector<Piece>& pieces) {
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // fetch_add gives each index to one thread, so no two write the same piece and no lock is
        // needed. The vector must not be resized meanwhile.
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) deflatePiece(entries[pieces[i].entry].bytes, pieces[i]);
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    // Three pieces on eight cores give three threads: two helpers and the caller.
    const size_t threads = std::min<size_t>(pieces.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    // The helpers are joined when their vector is destroyed at the end of this scope. It is
    // declared after next and work, so it goes first and the threads never outlive what they refer
    // to.
    work();
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian, low half first: 0x04034b50 comes out as 50 4b 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// What the central directory repeats about an entry once its data is out; offset is where its
// local header begins.
struct Written {
    std::string path;
    uint16_t flags = 0;
    uint32_t crc = 0, deflatedSize = 0, size = 0, offset = 0;
};

// The fields the local header and the central directory share, from "version needed" to the
// name's length, then the length of the extra field (none).
void putCommon(std::vector<uint8_t>& out, const Written& w) {
    put16(out, kVersionNeeded);
    put16(out, w.flags);
    put16(out, kMethodDeflate);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, w.crc);
    put32(out, w.deflatedSize);
    put32(out, w.size);
    put16(out, static_cast<uint32_t>(w.path.size()));
    put16(out, 0);
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

Result<std::vector<uint8_t>> zipArchive(const std::vector<ZipEntry>& entries, const std::string& archivePath) {
    constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
    // A path given again replaces the bytes where it first came.
    std::vector<ZipEntry> kept;
    for (const ZipEntry& e : entries) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const ZipEntry& k) { return k.path == e.path; });
        if (same != kept.end())
            same->bytes = e.bytes;
        else
            kept.push_back(e);
    }
    const auto tooLarge = [&](const std::string& why) { return Error(ErrorCode::TooLarge, archivePath, why); };
    if (kept.size() > 0xFFFF) return tooLarge("more than 65535 files for a zip archive");
    std::vector<Piece> pieces;
    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t size = kept[i].bytes.size();
        if (size >= kMax32 || kept[i].path.size() > 0xFFFF) return tooLarge(kept[i].path + " does not fit a zip archive");
        // The test for at == 0 gives an empty entry its one piece. An entry of 2.5 MiB gives
        // pieces of 1, 1 and 0.5 MiB.
        for (size_t at = 0; at == 0 || at < size; at += kZipPieceSize)
            pieces.push_back(Piece{i, at, std::min(size, at + kZipPieceSize), {}, 0, false});
    }
    deflateAll(kept, pieces);

    std::vector<uint8_t> out;
    std::vector<Written> written;
    size_t p = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        Written w{kept[i].path, kFlagMaximumCompression, 0, 0, static_cast<uint32_t>(kept[i].bytes.size()), 0};
        if (!ascii(w.path)) w.flags |= kFlagUtf8Name;
        if (out.size() >= kMax32) return tooLarge("larger than 4 GiB, more than a zip archive holds");
        w.offset = static_cast<uint32_t>(out.size());
        uint64_t deflated = 0;
        uLong crc = 0;
        const size_t first = p;
        // The local header stands before the data and carries its checksum and size, so the pieces
        // are summed here first and copied in a second walk from `first`.
        for (; p < pieces.size() && pieces[p].entry == i; ++p) {
            if (pieces[p].failed) return Error(ErrorCode::CannotWrite, archivePath, "zlib failed to deflate " + w.path);
            crc = crc32_combine(crc, pieces[p].crc, static_cast<z_off_t>(pieces[p].end - pieces[p].begin));
            deflated += pieces[p].deflated.size();
        }
        if (deflated >= kMax32) return tooLarge(w.path + " does not fit a zip archive");
        w.crc = static_cast<uint32_t>(crc);
        w.deflatedSize = static_cast<uint32_t>(deflated);
        put32(out, 0x04034b50);
        putCommon(out, w);
        out.insert(out.end(), w.path.begin(), w.path.end());
        for (size_t q = first; q < p; ++q) {
            out.insert(out.end(), pieces[q].deflated.begin(), pieces[q].deflated.end());
            // Swapping with an empty vector releases the memory, which clear() would not, so the
            // deflated data is not held twice in full.
            std::vector<uint8_t>().swap(pieces[q].deflated);
        }
        written.push_back(std::move(w));
    }
    const uint64_t directory = out.size();
    for (const Written& w : written) {
        put32(out, 0x02014b50);
        put16(out, kVersionMadeBy);
        putCommon(out, w);
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, kExternalRegularFile);
        put32(out, w.offset);
        out.insert(out.end(), w.path.begin(), w.path.end());
    }
    const uint64_t directorySize = out.size() - directory;
    // The directory's offset and size are both no larger than this total, so one check covers both
    // casts below.
    if (out.size() >= kMax32) return tooLarge("larger than 4 GiB, more than a zip archive holds");
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // the directory's disk
    put16(out, static_cast<uint32_t>(written.size()));
    put16(out, static_cast<uint32_t>(written.size()));
    put32(out, static_cast<uint32_t>(directorySize));
    put32(out, static_cast<uint32_t>(directory));
    put16(out, 0);  // comment
    return out;
}

}  // namespace tess
