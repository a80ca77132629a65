// The geoset animations (GEOA) and the node chunks: bones (BONE), lights (LITE, passed over),
// helpers (HELP), attachments (ATCH, in model/attachment_reader.cpp) and pivots (PIVT).
#include <algorithm>
#include <utility>
#include <vector>

#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

// Three 4-byte floats. A chunk of 30 bytes therefore counts as two pivots, and its last 6 bytes
// are passed over.
constexpr uint32_t kPivotSize = 12;
constexpr size_t kNodeNameField = 80;

// Keeps a track's keys alone: its interpolation, global sequence id and tangents are read, to get
// past them, and dropped. Without the tag at the cursor, keys stays as it was.
template <typename Key>
void readOptionalTrack(ByteCursor& cursor, const char* tag, uint64_t recordEnd, std::vector<Key>& keys) {
    if (!cursor.optionalChunk(tag)) return;
    keys = readTrackAfterTag<Key>(cursor, recordEnd, KeyRoom::BehindCount).keys;
}

// The bounded counterpart of readOptionalTrack: the tag is not even looked for unless a whole
// track header fits before end, so a short record cannot take a track from whatever follows it.
template <typename Key>
void readNodeTrackWithin(ByteCursor& cursor, const char* tag, uint64_t end, std::vector<Key>& keys) {
    AnimatedTrack<Key> track;
    if (!readTrackWithin(cursor, tag, end, track)) return;
    keys = std::move(track.keys);
}

// Bones fill model.nodes from index 0 and set boneCount from its whole size, so this must run
// before readHelpers appends to the same list.
void readBones(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    // A bone record is its node part (whose size field counts only the part) plus two ids.
    RecordWalk walk = countRecords(cursor, chunkSize, 8, "BONE");
    model.nodes.resize(static_cast<size_t>(walk.count));
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        ModelNode& node = model.nodes[i];
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        checkRecordEnd(cursor, "bone", i, start, start + partSize);
        // The two ids stand behind the node part, whatever its tracks consumed.
        cursor.seek(start + partSize);
        cursor.advance(4);  // geoset id
        node.geosetAnimationId = cursor.readI32();
        // Without geoset animations the id has nothing to refer to. This relies on
        // readGeosetAnimationChunk having run before the bones are read.
        if (model.geosetAnimations.empty()) node.geosetAnimationId = -1;
        // A part of 120 bytes starting at 100 puts the ids at 220 and 224 and the next bone at
        // 228.
        cursor.seek(start + partSize + 8);
    }
    model.boneCount = model.nodes.size();
    cursor.seek(walk.chunkEnd);
}

// Helpers go behind the bones in model.nodes, which leaves the first boneCount entries as the
// bones.
void readHelpers(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0, "HELP");
    const size_t first = model.nodes.size();
    model.nodes.resize(first + static_cast<size_t>(walk.count));
    for (size_t i = first; i < model.nodes.size(); ++i) {
        ModelNode& node = model.nodes[i];
        uint64_t start = cursor.position();
        uint32_t partSize = readNodePart(cursor, node);
        // The damage report counts helpers from 0, not by their place among all nodes.
        checkRecordEnd(cursor, "helper", i - first, start, start + partSize);
        node.geosetAnimationId = -1;
        cursor.seek(start + partSize);
    }
    cursor.seek(walk.chunkEnd);
}

// Entry k of the pivot list belongs to the node (or attachment) whose object id is k; a node
// without an entry keeps (0, 0, 0).
void readPivots(ByteCursor& cursor, MdxDocument& model) {
    uint32_t chunkSize = cursor.readU32();
    uint64_t start = cursor.position();
    uint64_t entries = chunkSize / kPivotSize;
    auto place = [&](ModelNode& node) {
        // Negative ids and ids past the list keep their default pivot; the sign is tested first
        // because the cast would turn -1 into a huge number.
        if (node.objectId < 0 || static_cast<uint64_t>(node.objectId) >= entries) return;
        // Object id 5 is read 60 bytes after the start of the list, whatever the node's place in
        // model.nodes.
        cursor.seek(start + uint64_t{kPivotSize} * static_cast<uint64_t>(node.objectId));
        readValue(cursor, node.pivot);
    };
    for (ModelNode& node : model.nodes) place(node);
    for (Attachment& attachment : model.attachments) place(attachment.node);
    // The jumps above leave the cursor at whichever pivot was read last, so it is set to the
    // chunk's end explicitly.
    cursor.seek(ByteCursor::saturatingAdd(start, chunkSize));
}

}  // namespace

// Returns the size as stored, not cut to limitEnd. The cursor ends behind the last track
// recognised, which lets the caller compare that position with the size before seeking to the next
// record.
uint32_t readNodePart(ByteCursor& cursor, ModelNode& node, uint64_t limitEnd) {
    uint64_t start = cursor.position();
    uint32_t size = cursor.readU32();
    // The size counts its own four bytes, hence the sum from start. Tracks may use neither more
    // than the part claims nor more than limitEnd allows.
    uint64_t end = std::min(ByteCursor::saturatingAdd(start, size), limitEnd);
    node.name = readText(cursor, kNodeNameField);
    node.objectId = cursor.readI32();
    node.parentId = cursor.readI32();
    node.flags = cursor.readU32();
    // The two branches differ in how much room keys get: unlimited parts measure it from behind
    // the count field, limited ones from behind the whole header. Tracks are tried once each, in
    // this order.
    if (limitEnd == ByteCursor::kNoLimit) {
        readOptionalTrack(cursor, "KGTR", end, node.translationKeys);
        readOptionalTrack(cursor, "KGRT", end, node.rotationKeys);
        readOptionalTrack(cursor, "KGSC", end, node.scalingKeys);
    } else {
        readNodeTrackWithin(cursor, "KGTR", end, node.translationKeys);
        readNodeTrackWithin(cursor, "KGRT", end, node.rotationKeys);
        readNodeTrackWithin(cursor, "KGSC", end, node.scalingKeys);
    }
    return size;
}

// Unlike the node tracks, the alpha track keeps its interpolation, global sequence and tangents as
// well as its keys.
void readGeosetAnimationChunk(ByteCursor& cursor, MdxDocument& model) {
    if (!cursor.optionalChunk("GEOA")) return;
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0, "GEOA");
    model.geosetAnimations.resize(static_cast<size_t>(walk.count));
    for (size_t i = 0; i < model.geosetAnimations.size(); ++i) {
        GeosetAnimation& animation = model.geosetAnimations[i];
        uint64_t start = cursor.position();
        uint32_t size = cursor.readU32();
        uint64_t end = start + size;
        animation.staticAlpha = cursor.readF32();
        cursor.advance(16);  // flags, colour
        animation.geosetId = cursor.readI32();
        if (cursor.optionalChunk("KGAO")) {
            AnimatedTrack<ScalarKey> alpha = readTrackAfterTag<ScalarKey>(cursor, end, KeyRoom::BehindCount);
            animation.alphaKeys = std::move(alpha.keys);
            animation.alphaInterpolation = alpha.interpolation;
            animation.alphaGlobalSequenceId = alpha.globalSequenceId;
            animation.alphaInTangents = std::move(alpha.inTangents);
            animation.alphaOutTangents = std::move(alpha.outTangents);
        }
        // Passed over rather than ignored, since checkRecordEnd would otherwise report every
        // record with such a track as ending early.
        passTracks(cursor, end, "KGAC", 12);  // the colour track, not used
        checkRecordEnd(cursor, "geoset animation", i, start, end);
        cursor.seek(end);
    }
    cursor.seek(walk.chunkEnd);
}

// A missing chunk leaves the model unchanged. At most one of the tests below matches, and each
// reader starts at the chunk's size field, just behind the tag.
void readNodeChunk(ByteCursor& cursor, MdxDocument& model, std::string_view tag) {
    if (!cursor.optionalChunk(tag)) return;
    if (tag == "BONE") readBones(cursor, model);
    if (tag == "LITE") cursor.advance(cursor.readU32());
    if (tag == "HELP") readHelpers(cursor, model);
    if (tag == "ATCH") model.attachments = readAttachments(cursor, cursor.readU32());
    if (tag == "PIVT") readPivots(cursor, model);
}

// The order matters: bones come before the helpers appended to them, and pivots come last because
// they are handed out to nodes and attachments already read.
void readNodeChunks(ByteCursor& cursor, MdxDocument& model) {
    for (std::string_view tag : {"BONE", "LITE", "HELP", "ATCH", "PIVT"}) readNodeChunk(cursor, model, tag);
}

}  // namespace tess
