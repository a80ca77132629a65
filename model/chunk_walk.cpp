#include "model/chunk_walk.h"

#include <algorithm>
#include <iterator>

#include "model/byte_cursor.h"

namespace tess {

namespace {

constexpr std::string_view kTopLevelTags[] = {"VERS", "MODL", "SEQS", "GLBS", "MTLS", "TEXS", "TXAN", "GEOS",
                                              "GEOA", "BONE", "LITE", "HELP", "ATCH", "PIVT", "PREM", "PRE2",
                                              "RIBB", "EVTS", "CAMS", "CLID", "BPOS", "FAFX", "CORN"};

bool tagCharacter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

uint32_t u32At(std::span<const uint8_t> b, uint64_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

bool tagAt(std::span<const uint8_t> b, uint64_t at) {
    return at + 4 <= b.size() && std::all_of(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4), tagCharacter);
}

std::string_view textAt(std::span<const uint8_t> b, uint64_t at) { return {reinterpret_cast<const char*>(b.data() + at), 4}; }

// A known chunk at `at` whose size fits in the file and is followed by the file's end or another
// tag: two conditions that data inside a chunk rarely meets by chance.
bool chunkStartsAt(std::span<const uint8_t> b, uint64_t at) {
    if (at + 8 > b.size() || !tagAt(b, at) || !isTopLevelTag(textAt(b, at))) return false;
    const uint64_t end = at + 8 + u32At(b, at + 4);
    return end == b.size() || (end + 8 <= b.size() && tagAt(b, end));
}

std::string hexBytes(std::span<const uint8_t> b, uint64_t at) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint64_t i = at; i < std::min<uint64_t>(b.size(), at + 4); ++i) {
        if (!text.empty()) text += ' ';
        text += digits[b[i] >> 4];
        text += digits[b[i] & 15];
    }
    return text;
}

// Chunks of records that each begin with their inclusive size, as every reader of them (and of the
// chunks passed over here) walks them.
bool recordsTile(ByteCursor& c, uint64_t end, uint64_t& at) {
    while (at < end) {
        c.seek(at);
        const uint64_t size = c.readU32();
        if (size < 4 || size > end - at) return false;
        at += size;
    }
    return true;
}

// An event object or collision shape: a node part, then its own fields.
bool objectRecordsTile(ByteCursor& c, std::string_view tag, uint64_t end, uint64_t& at) {
    while (at < end) {
        c.seek(at);
        uint64_t size = c.readU32();
        if (size < 4 || size > end - at) return false;
        c.seek(at + size);
        if (tag == "EVTS") {
            if (end - at - size >= 16 && c.readTag(4) == "KEVT") size += 12 + uint64_t{4} * c.readU32();
        } else {
            const uint32_t shape = end - at - size >= 4 ? c.readU32() : 99;
            if (shape > 3) return false;
            size += 4 + (shape == 2 ? 12 : 24) + (shape >= 2 ? 4 : 0);
        }
        if (size > end - at) return false;
        at += size;
    }
    return true;
}

// What a chunk's size says about its contents, for the chunks whose records the readers do not
// check themselves: a fixed size, a multiple of a record, or records by their own sizes.
void checkLayout(std::span<const uint8_t> image, const WalkedChunk& chunk, std::vector<DamageSite>& damage) {
    const uint64_t start = chunk.offset + 8, size = chunk.size;
    if (start + size > image.size()) return;  // cut short: the readers say so
    const auto say = [&](const std::string& what) { damage.push_back({chunk.offset, chunk.tag + " " + what}); };
    const auto multipleOf = [&](uint64_t record, const char* what) {
        if (size % record != 0)
            say("holds " + std::to_string(size) + " bytes, not a whole number of " + what + " of " + std::to_string(record) + " bytes");
    };
    const std::string_view tag = chunk.tag;
    if (tag == "VERS" && size != 4) say("holds " + std::to_string(size) + " bytes where the version takes 4");
    if (tag == "MODL" && size != 372) say("holds " + std::to_string(size) + " bytes where the model's fields take 372");
    if (tag == "SEQS") multipleOf(132, "sequences");
    if (tag == "TEXS") multipleOf(268, "textures");
    if (tag == "GLBS") multipleOf(4, "lengths");
    if (tag == "PIVT") multipleOf(12, "pivots");
    if (tag == "FAFX") multipleOf(340, "face effects");
    ByteCursor c(image);
    if (tag == "BPOS") {
        c.seek(start);
        const uint64_t count = size >= 4 ? c.readU32() : 0;
        if (size < 4 || size - 4 != count * 48)
            say("counts " + std::to_string(count) + " bind poses of 48 bytes in " + std::to_string(size) + " bytes");
        return;
    }
    uint64_t at = start;
    bool tiled = true;
    if (tag == "TXAN" || tag == "LITE" || tag == "PREM" || tag == "PRE2" || tag == "RIBB" || tag == "CAMS" || tag == "CORN")
        tiled = recordsTile(c, start + size, at);
    else if (tag == "EVTS" || tag == "CLID")
        tiled = objectRecordsTile(c, tag, start + size, at);
    if (!tiled)
        say("has a record at byte " + std::to_string(at) + " whose size does not fit in the " +
            std::to_string(start + size - at) + " bytes left of the chunk");
}

}  // namespace

const WalkedChunk* ChunkDirectory::find(std::string_view tag) const {
    for (const WalkedChunk& c : chunks)
        if (c.tag == tag) return &c;
    return nullptr;
}

bool ChunkDirectory::startsAt(uint64_t offset) const {
    return std::any_of(chunks.begin(), chunks.end(), [&](const WalkedChunk& c) { return c.offset == offset; });
}

bool isTopLevelTag(std::string_view tag) {
    return std::find(std::begin(kTopLevelTags), std::end(kTopLevelTags), tag) != std::end(kTopLevelTags);
}

ChunkDirectory walkChunks(std::span<const uint8_t> image) {
    ChunkDirectory directory;
    uint64_t at = 4;
    uint64_t searchFrom = 4;  // where a search after damage starts: behind the last good chunk's header
    // The next known chunk behind the last good one's header, other than at `skip`; the file's
    // size when there is none.
    const auto nextChunk = [&](uint64_t skip) {
        uint64_t next = searchFrom;
        while (next < image.size() && (next == skip || !chunkStartsAt(image, next))) ++next;
        return next;
    };
    const auto resume = [&](uint64_t next, std::string what) {
        what += "; the next chunk found is " + std::string(textAt(image, next)) + " at byte " + std::to_string(next);
        directory.damage.push_back({next, std::move(what)});
        directory.resumed = true;
        searchFrom = next + 8;
    };
    while (at < image.size()) {
        if (image.size() - at >= 8 && tagAt(image, at)) {
            WalkedChunk chunk{std::string(textAt(image, at)), at, u32At(image, at + 4)};
            const uint64_t end = at + 8 + uint64_t{chunk.size};
            // A size past the end of the file: the file is cut short, unless a known chunk follows
            // inside what the size claims (then the size, or the tag before it, is wrong).
            if (end > image.size()) {
                const uint64_t next = nextChunk(at);
                if (next < image.size()) {
                    resume(next, chunk.tag + " at byte " + std::to_string(at) + " claims " + std::to_string(chunk.size) +
                                     " bytes, past the end of the file");
                    at = next;
                    continue;
                }
            }
            checkLayout(image, chunk, directory.damage);
            searchFrom = at + 8;
            at = std::min<uint64_t>(end, image.size());
            directory.chunks.push_back(std::move(chunk));
            continue;
        }
        // Not a chunk: the walk has lost its way (a size before it is wrong) or the file carries
        // bytes of no chunk.
        const uint64_t next = nextChunk(at);
        std::string what = "the chunks stop " + std::to_string(image.size() - at) + " bytes before the end of the file (" +
                           hexBytes(image, at) + " stands at byte " + std::to_string(at) + " where a chunk tag should)";
        if (next >= image.size()) {
            directory.damage.push_back({at, std::move(what)});
            break;
        }
        resume(next, std::move(what));
        at = next;
    }
    return directory;
}

}  // namespace tess
