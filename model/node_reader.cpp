// The geoset animations (GEOA) and the node chunks: bones (BONE), lights (LITE, passed over),
// helpers (HELP), attachments (ATCH, passed over) and pivots (PIVT).
#include <algorithm>
#include <vector>

#include "model/mdx_reader.h"

namespace tess {

namespace {

constexpr uint32_t kGeosetAnimationHeaderSize = 28;
constexpr uint32_t kPivotSize = 12;

void readValue(ByteCursor& cursor, float (&value)[3]) {
    for (float& c : value) c = cursor.readF32();
}
void readValue(ByteCursor& cursor, float (&value)[4]) {
    for (float& c : value) c = cursor.readF32();
}
void readValue(ByteCursor& cursor, float& value) { value = cursor.readF32(); }

// One key track after its tag: count, interpolation type, global sequence id, keys. Tangents
// follow each key for the interpolation types above linear; they are passed over.
template <typename Key>
std::vector<Key> readTrack(ByteCursor& cursor, uint64_t recordEnd) {
    constexpr uint64_t valueSize = sizeof(Key::value);
    uint64_t countPosition = cursor.position();
    cursor.advance(4);
    uint32_t interpolation = cursor.readU32();
    cursor.advance(4);  // global sequence id
    bool tangents = interpolation > 1;
    uint64_t keySize = 4 + valueSize * (tangents ? 3 : 1);
    // The count comes before the type, but only the type tells how much room each key takes.
    uint64_t keysPosition = cursor.position();
    cursor.seek(countPosition);
    int32_t count = cursor.readCount(keySize, recordEnd);
    cursor.seek(keysPosition);
    std::vector<Key> keys(static_cast<size_t>(count));
    for (Key& key : keys) {
        key.time = cursor.readI32();
        readValue(cursor, key.value);
        if (tangents) cursor.advance(2 * valueSize);
    }
    return keys;
}

template <typename Key>
void readOptionalTrack(ByteCursor& cursor, const char* tag, uint64_t recordEnd, std::vector<Key>& keys) {
    if (cursor.optionalChunk(tag)) keys = readTrack<Key>(cursor, recordEnd);
}

// Reads the node part at the cursor into node; returns its inclusive size. The tracks are cut to
// what the part's own bytes can hold.
uint32_t readNodePart(ByteCursor& cursor, ModelNode& node) {
    uint64_t start = cursor.position();
    uint32_t size = cursor.readU32();
    uint64_t end = ByteCursor::saturatingAdd(start, size);
    cursor.readTag(80);  // the name is not kept
    node.objectId = cursor.readI32();
    node.parentId = cursor.readI32();
    cursor.advance(4);  // flags
    readOptionalTrack(cursor, "KGTR", end, node.translationKeys);
    readOptionalTrack(cursor, "KGRT", end, node.rotationKeys);
    readOptionalTrack(cursor, "KGSC", end, node.scalingKeys);
    return size;
}

void readBones(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    // A bone record is its node part (whose size field counts only the part) plus two ids.
    RecordWalk walk = countRecords(cursor, chunkSize, 8);
    model.nodes.resize(static_cast<size_t>(walk.count));
    for (ModelNode& node : model.nodes) {
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        // The two ids stand behind the node part, whatever its tracks consumed.
        cursor.seek(start + partSize);
        cursor.advance(4);  // geoset id
        node.geosetAnimationId = cursor.readI32();
        if (model.geosetAnimations.empty()) node.geosetAnimationId = -1;
        cursor.seek(start + partSize + 8);
    }
    model.boneCount = model.nodes.size();
    cursor.seek(walk.chunkEnd);
}

void readHelpers(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0);
    const size_t first = model.nodes.size();
    model.nodes.resize(first + static_cast<size_t>(walk.count));
    for (size_t i = first; i < model.nodes.size(); ++i) {
        ModelNode& node = model.nodes[i];
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        node.geosetAnimationId = -1;
        cursor.seek(start + partSize);
    }
    cursor.seek(walk.chunkEnd);
}

// Entry k of the pivot list belongs to the node whose object id is k; a node without an entry
// keeps (0, 0, 0).
void readPivots(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    uint64_t start = cursor.position();
    uint64_t entries = chunkSize / kPivotSize;
    for (ModelNode& node : model.nodes) {
        if (node.objectId < 0 || static_cast<uint64_t>(node.objectId) >= entries) continue;
        cursor.seek(start + uint64_t{kPivotSize} * static_cast<uint64_t>(node.objectId));
        readValue(cursor, node.pivot);
    }
    cursor.seek(ByteCursor::saturatingAdd(start, chunkSize));
}

}  // namespace

void readGeosetAnimationChunk(ByteCursor& cursor, MdxDocument& model) {
    if (!cursor.optionalChunk("GEOA")) return;
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0);
    model.geosetAnimations.resize(static_cast<size_t>(walk.count));
    for (GeosetAnimation& animation : model.geosetAnimations) {
        uint64_t start = cursor.position();
        uint32_t size = cursor.readU32();
        uint64_t end = start + size;
        cursor.advance(kGeosetAnimationHeaderSize - 4);  // static alpha, flags, colour, geoset id
        readOptionalTrack(cursor, "KGAO", end, animation.alphaKeys);
        cursor.seek(end);
    }
    cursor.seek(walk.chunkEnd);
}

void readNodeChunks(ByteCursor& cursor, MdxDocument& model) {
    if (cursor.optionalChunk("BONE")) readBones(cursor, model);
    if (cursor.optionalChunk("LITE")) cursor.advance(cursor.readU32());
    if (cursor.optionalChunk("HELP")) readHelpers(cursor, model);
    if (cursor.optionalChunk("ATCH")) {
        uint32_t chunkSize = cursor.readU32();
        cursor.seek(countRecords(cursor, chunkSize, 0).chunkEnd);
    }
    if (cursor.optionalChunk("PIVT")) readPivots(cursor, model);
}

}  // namespace tess
