// The geoset animations (GEOA) and the node chunks: bones (BONE), lights (LITE, passed over),
// helpers (HELP), attachments (ATCH, in model/attachment_reader.cpp) and pivots (PIVT).
#include <algorithm>
#include <utility>
#include <vector>

#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

constexpr uint32_t kGeosetAnimationHeaderSize = 28;
constexpr uint32_t kPivotSize = 12;
constexpr size_t kNodeNameField = 80;

template <typename Key>
void readOptionalTrack(ByteCursor& cursor, const char* tag, uint64_t recordEnd, int32_t& count, std::vector<Key>& keys) {
    if (!cursor.optionalChunk(tag)) return;
    keys = readTrackAfterTag<Key>(cursor, recordEnd, KeyRoom::BehindCount).keys;
    count = static_cast<int32_t>(keys.size());
}

template <typename Key>
void readNodeTrackWithin(ByteCursor& cursor, const char* tag, uint64_t end, int32_t& count, std::vector<Key>& keys) {
    AnimatedTrack<Key> track;
    if (!readTrackWithin(cursor, tag, end, track)) return;
    keys = std::move(track.keys);
    count = static_cast<int32_t>(keys.size());
}

// Room for count more nodes beyond nodeCount; the array never shrinks below its usual capacity.
void reserveNodes(MdxModel& model, int32_t count) {
    size_t needed = static_cast<size_t>(model.nodeCount) + static_cast<size_t>(count);
    if (model.nodes.size() < needed) model.nodes.resize(needed, zeroNode());
}

void readBones(ByteCursor& cursor, MdxModel& model) {
    uint32_t chunkSize = cursor.readU32();
    // A bone record is its node part (whose size field counts only the part) plus two ids.
    RecordWalk walk = countRecords(cursor, chunkSize, 8);
    reserveNodes(model, walk.count);
    for (int32_t i = 0; i < walk.count; ++i) {
        ModelNode& node = model.nodes[static_cast<size_t>(i)];
        node = zeroNode();
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        // The two ids stand behind the node part, whatever its tracks consumed.
        cursor.seek(start + partSize);
        cursor.advance(4);  // geoset id
        node.geosetAnimationId = cursor.readI32();
        if (model.geosetAnimationCount == 0) node.geosetAnimationId = -1;
        cursor.seek(start + partSize + 8);
    }
    model.nodeCount = walk.count;
    model.boneCount = walk.count;
    cursor.seek(walk.chunkEnd);
}

void readHelpers(ByteCursor& cursor, MdxModel& model) {
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0);
    reserveNodes(model, walk.count);
    for (int32_t i = 0; i < walk.count; ++i) {
        ModelNode& node = model.nodes[static_cast<size_t>(model.nodeCount + i)];
        node = zeroNode();
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        node.geosetAnimationId = -1;
        cursor.seek(start + partSize);
    }
    model.nodeCount += walk.count;
    cursor.seek(walk.chunkEnd);
}

// Entry k of the pivot list belongs to the node (or attachment) whose object id is k; a node
// without an entry keeps (0, 0, 0).
void readPivots(ByteCursor& cursor, MdxModel& model) {
    uint32_t chunkSize = cursor.readU32();
    uint64_t start = cursor.position();
    uint64_t entries = chunkSize / kPivotSize;
    auto place = [&](ModelNode& node) {
        if (node.objectId < 0 || static_cast<uint64_t>(node.objectId) >= entries) return;
        cursor.seek(start + uint64_t{kPivotSize} * static_cast<uint64_t>(node.objectId));
        readValue(cursor, node.pivot);
    };
    for (int32_t i = 0; i < model.nodeCount; ++i) place(model.nodes[static_cast<size_t>(i)]);
    for (Attachment& attachment : model.attachments) place(attachment.node);
    cursor.seek(ByteCursor::saturatingAdd(start, chunkSize));
}

}  // namespace

uint32_t readNodePart(ByteCursor& cursor, ModelNode& node, uint64_t limitEnd) {
    uint64_t start = cursor.position();
    uint32_t size = cursor.readU32();
    uint64_t end = std::min(ByteCursor::saturatingAdd(start, size), limitEnd);
    node.name = readText(cursor, kNodeNameField);
    node.objectId = cursor.readI32();
    node.parentId = cursor.readI32();
    node.flags = cursor.readU32();
    if (limitEnd == ByteCursor::kNoLimit) {
        readOptionalTrack(cursor, "KGTR", end, node.translationKeyCount, node.translationKeys);
        readOptionalTrack(cursor, "KGRT", end, node.rotationKeyCount, node.rotationKeys);
        readOptionalTrack(cursor, "KGSC", end, node.scalingKeyCount, node.scalingKeys);
    } else {
        readNodeTrackWithin(cursor, "KGTR", end, node.translationKeyCount, node.translationKeys);
        readNodeTrackWithin(cursor, "KGRT", end, node.rotationKeyCount, node.rotationKeys);
        readNodeTrackWithin(cursor, "KGSC", end, node.scalingKeyCount, node.scalingKeys);
    }
    return size;
}

void readGeosetAnimationChunk(ByteCursor& cursor, MdxModel& model) {
    model.geosetAnimationCount = 0;
    if (!cursor.optionalChunk("GEOA")) return;
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0);
    model.geosetAnimationCount = walk.count;
    model.geosetAnimations.resize(static_cast<size_t>(walk.count));
    for (GeosetAnimation& animation : model.geosetAnimations) {
        uint64_t start = cursor.position();
        uint32_t size = cursor.readU32();
        uint64_t end = start + size;
        cursor.advance(kGeosetAnimationHeaderSize - 4);  // static alpha, flags, colour, geoset id
        readOptionalTrack(cursor, "KGAO", end, animation.alphaKeyCount, animation.alphaKeys);
        cursor.seek(end);
    }
    cursor.seek(walk.chunkEnd);
}

void readNodeChunks(ByteCursor& cursor, MdxModel& model) {
    model.nodes.assign(static_cast<size_t>(kNodeCapacity), zeroNode());
    model.nodeCount = 0;
    model.boneCount = 0;
    if (cursor.optionalChunk("BONE")) readBones(cursor, model);
    if (cursor.optionalChunk("LITE")) cursor.advance(cursor.readU32());
    if (cursor.optionalChunk("HELP")) readHelpers(cursor, model);
    if (cursor.optionalChunk("ATCH")) model.attachments = readAttachments(cursor, cursor.readU32());
    if (cursor.optionalChunk("PIVT")) readPivots(cursor, model);
}

}  // namespace tess
