#pragma once
// Pieces the chunk readers share: key tracks, fixed text fields, and walks over lists of records
// that each begin with their inclusive size.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_cursor.h"
#include "model/mdx_types.h"

namespace tess {

// Whether n bytes from the cursor lie before end.
inline bool fitsBefore(const ByteCursor& cursor, uint64_t end, uint64_t n) {
    return cursor.position() <= end && end - cursor.position() >= n;
}

// A text field of fieldSize bytes: up to its first NUL, and at most fieldSize - 1 characters (the
// last byte is the terminator's place).
inline std::string readText(ByteCursor& cursor, size_t fieldSize) {
    return cursor.readTag(fieldSize).substr(0, fieldSize - 1);
}

inline void readValue(ByteCursor& cursor, int32_t& value) { value = cursor.readI32(); }
inline void readValue(ByteCursor& cursor, float& value) { value = cursor.readF32(); }
template <size_t N>
void readValue(ByteCursor& cursor, float (&value)[N]) {
    for (float& c : value) c = cursor.readF32();
}

// Tag, key count, interpolation type, global sequence id.
inline constexpr uint64_t kTrackHeaderSize = 16;

// Where the room for a track's keys is measured from. Bones, helpers and geoset animations have
// always had theirs measured from behind the count field, taking in the 8 header bytes after it;
// every other track's keys must lie behind the header.
enum class KeyRoom { BehindCount, BehindHeader };

// One key track after its tag: count, interpolation type, global sequence id, keys. Tangents
// follow each key for the interpolation types above linear. The key count is cut to what fits
// before limitEnd.
template <typename Key>
AnimatedTrack<Key> readTrackAfterTag(ByteCursor& cursor, uint64_t limitEnd, KeyRoom room = KeyRoom::BehindHeader) {
    constexpr uint64_t valueSize = sizeof(Key::value);
    AnimatedTrack<Key> track;
    uint64_t countPosition = cursor.position();
    cursor.advance(4);
    track.interpolation = cursor.readU32();
    track.globalSequenceId = cursor.readI32();
    bool tangents = track.interpolation > 1;
    uint64_t keySize = 4 + valueSize * (tangents ? 3 : 1);
    // The count comes before the type, but only the type tells how much room each key takes.
    uint64_t keysPosition = cursor.position();
    cursor.seek(countPosition);
    if (room == KeyRoom::BehindHeader) {
        uint64_t keysEnd = std::min(limitEnd, cursor.size());
        limitEnd = keysEnd < 8 ? 0 : keysEnd - 8;
    }
    int32_t count = cursor.readCount(keySize, limitEnd);
    cursor.seek(keysPosition);
    track.keys.resize(static_cast<size_t>(count));
    if (tangents) track.inTangents.resize(track.keys.size()), track.outTangents.resize(track.keys.size());
    for (size_t k = 0; k < track.keys.size(); ++k) {
        Key& key = track.keys[k];
        key.time = cursor.readI32();
        readValue(cursor, key.value);
        if (!tangents) continue;
        track.inTangents[k].time = track.outTangents[k].time = key.time;
        readValue(cursor, track.inTangents[k].value);
        readValue(cursor, track.outTangents[k].value);
    }
    return track;
}

// A track tagged `tag` at the cursor, looked for only where its header fits before end, so that
// nothing past end is read; keys are cut to end. Returns whether it was there.
template <typename Key>
bool readTrackWithin(ByteCursor& cursor, std::string_view tag, uint64_t end, AnimatedTrack<Key>& track) {
    if (!fitsBefore(cursor, end, kTrackHeaderSize) || !cursor.optionalChunk(tag)) return false;
    track = readTrackAfterTag<Key>(cursor, end);
    return true;
}

// Damage where a record's contents and its size disagree: the contents read end at the cursor,
// the size says `end`. `kind` and `index` name the record ("geoset", 2).
inline void checkRecordEnd(ByteCursor& cursor, const char* kind, size_t index, uint64_t start, uint64_t end) {
    const uint64_t at = cursor.position();
    if (at == end) return;
    cursor.noteDamage(start, std::string(kind) + " " + std::to_string(index) +
                                 (at < end ? " ends " + std::to_string(end - at) + " bytes before"
                                           : " runs " + std::to_string(at - end) + " bytes past") +
                                 " the end its size gives");
}

// Damage where a list of records stops before its chunk or record ends: the bytes from `at` on are
// no whole record.
inline void checkListEnd(ByteCursor& cursor, const char* list, uint64_t at, uint64_t end) {
    if (at < end)
        cursor.noteDamage(at, std::string(list) + " has " + std::to_string(end - at) +
                                  " bytes after its last whole record that are not one");
}

// Passes over the tracks tagged `tag` (keys of valueSize bytes) standing one after another at the
// cursor before end: tracks a reader leaves unread, so that where its record's contents end can be
// told. The keys are not cut: a count too large shows as contents past the record's end.
inline void passTracks(ByteCursor& cursor, uint64_t end, std::string_view tag, uint64_t valueSize) {
    while (fitsBefore(cursor, end, kTrackHeaderSize) && cursor.optionalChunk(tag)) {
        const uint64_t count = cursor.readU32();
        const uint32_t interpolation = cursor.readU32();
        cursor.advance(4);
        cursor.advance(count * (4 + valueSize * (interpolation > 1 ? 3 : 1)));
    }
}

// Calls visit(start, end), with the cursor after the size field, for each record of a list that
// runs from the cursor to listEnd, at most maxRecords times. The walk ends, as countRecords does,
// at a size below minimumSize (at least 4: it includes the size field) or one reaching past listEnd, and
// when visit returns false. Records follow one another by their sizes, whatever visit read; the
// cursor is left where visit left it.
// A list that stops at a record that does not fit, with bytes left before listEnd, is damage (named
// `list`); one that stops at maxRecords or where visit says is left to the caller.
template <typename Visit>
void walkRecords(ByteCursor& cursor, uint64_t listEnd, uint64_t minimumSize, uint64_t maxRecords, Visit visit,
                 const char* list = nullptr) {
    uint64_t start = cursor.position();
    for (uint64_t n = 0; n < maxRecords && start < listEnd; ++n) {
        if (listEnd - start < minimumSize) {
            if (list) checkListEnd(cursor, list, start, listEnd);
            return;
        }
        cursor.seek(start);
        uint64_t size = cursor.readU32();
        if (size < minimumSize || size > listEnd - start) {
            if (list) checkListEnd(cursor, list, start, listEnd);
            return;
        }
        if (!visit(start, start + size)) return;
        start += size;
    }
}

}  // namespace tess
