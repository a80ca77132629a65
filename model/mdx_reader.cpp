#include "model/mdx_reader.h"

#include "model/chunk_walk.h"
#include "model/reader_parts.h"

#include <algorithm>
#include <iterator>

namespace tess {

namespace {

constexpr uint32_t kSequenceRecordSize = 132;
constexpr size_t kModelNameField = 336;  // the name field and what follows it, read as one text
constexpr uint32_t kModelRestSize = 36;
constexpr size_t kModelNameMax = 335;
constexpr size_t kSequenceNameMax = 79;

// One 132-byte sequence record: name[80], start, end, move speed, flags (bit 0: non-looping),
// then rarity, sync point and extents, which are not kept.
void readSequence(ByteCursor& cursor, Sequence& sequence) {
    sequence.name = cursor.readTag(80).substr(0, kSequenceNameMax);
    sequence.start = cursor.readI32();
    sequence.end = cursor.readI32();
    cursor.advance(4);
    sequence.nonLooping = cursor.readU32();
    cursor.advance(kSequenceRecordSize - 96);
}

void readSequences(ByteCursor& cursor, MdxDocument& model) {
    uint32_t size = cursor.readU32();
    uint64_t start = cursor.position();
    // Only whole records are read; a remainder leaves the cursor short of the chunk's end.
    uint32_t declared = size / kSequenceRecordSize;
    model.hasSequenceChunk = true;
    model.sequences.assign(static_cast<size_t>(cursor.countThatFits(declared, kSequenceRecordSize)), Sequence{});
    for (Sequence& sequence : model.sequences) readSequence(cursor, sequence);
    cursor.seek(start + uint64_t{declared} * kSequenceRecordSize);
}

// GLBS: one uint32 length per global sequence, as many as the chunk holds whole.
void readGlobalSequences(ByteCursor& cursor, MdxDocument& model) {
    const uint32_t size = cursor.readU32();
    const uint64_t start = cursor.position();
    model.globalSequences.assign(static_cast<size_t>(cursor.countThatFits(size / 4, 4)), 0);
    for (uint32_t& length : model.globalSequences) length = cursor.readU32();
    cursor.seek(ByteCursor::saturatingAdd(start, size));
}

}  // namespace

RecordWalk countRecords(ByteCursor& cursor, uint32_t chunkSize, uint32_t recordExtra, const char* list) {
    RecordWalk walk;
    walk.chunkStart = cursor.position();
    walk.chunkEnd = ByteCursor::saturatingAdd(walk.chunkStart, chunkSize);
    uint64_t left = chunkSize;
    while (left >= 4) {
        uint64_t size = uint64_t{cursor.readU32()} + recordExtra;
        if (size < 4 + uint64_t{recordExtra} || size > left) break;
        cursor.advance(size - 4);
        left -= size;
        ++walk.count;
    }
    // Within the file, what no record takes is damage; past its end the file is cut short.
    if (walk.chunkEnd <= cursor.size()) checkListEnd(cursor, list, walk.chunkEnd - left, walk.chunkEnd);
    cursor.seek(walk.chunkStart);
    return walk;
}

namespace {

// One chunk at the cursor, by the optional chunk rule: false, with the cursor where it was, when
// the tag is not there.
bool readChunk(ByteCursor& cursor, MdxDocument& model, std::string_view tag) {
    if (tag == "GEOS") {
        readGeosetChunk(cursor, model);
        return model.hasGeosetChunk;
    }
    if (!cursor.optionalChunk(tag)) return false;
    if (tag == "MODL") {
        cursor.advance(4);  // the size is not used: the chunk is always 372 bytes to us
        const std::string& text = cursor.readTag(kModelNameField);
        model.modelName = text.substr(0, kModelNameMax);
        cursor.advance(kModelRestSize);
    } else if (tag == "SEQS") {
        readSequences(cursor, model);
    } else if (tag == "MTLS") {
        model.materials = readMaterials(cursor, cursor.readU32(), model.formatVersion);
    } else if (tag == "TEXS") {
        model.textures = readTextures(cursor, cursor.readU32());
    } else if (tag == "GEOA") {
        cursor.putBack(4);
        readGeosetAnimationChunk(cursor, model);
    } else if (tag == "BONE" || tag == "LITE" || tag == "HELP" || tag == "ATCH" || tag == "PIVT") {
        cursor.putBack(4);
        readNodeChunk(cursor, model, tag);
    } else if (tag == "GLBS") {
        readGlobalSequences(cursor, model);
    } else {
        cursor.advance(cursor.readU32());  // TXAN: passed over by size
    }
    return true;
}

// The chunks the reader knows, in the order it reads them.
constexpr std::string_view kChunkOrder[] = {"MODL", "SEQS", "GLBS", "MTLS", "TEXS", "TXAN", "GEOS",
                                            "GEOA", "BONE", "LITE", "HELP", "ATCH", "PIVT"};

bool knownChunk(std::string_view tag) {
    return tag == "VERS" || std::find(std::begin(kChunkOrder), std::end(kChunkOrder), tag) != std::end(kChunkOrder);
}

uint32_t versionAt(std::span<const uint8_t> image, uint64_t versOffset) {
    ByteCursor cursor(image);
    cursor.seek(versOffset + 8);  // behind the tag and the size
    return cursor.readU32();
}

// The reading in the usual order, each chunk where the one before it left the cursor.
void readInOrder(ByteCursor& cursor, MdxDocument& model, LoadReport& report) {
    readTopLevelChunks(cursor, model, report);
    readGeosetChunk(cursor, model);
    readGeosetAnimationChunk(cursor, model);
    readNodeChunks(cursor, model);
}

// What the reading cursor found, and the damage the walk over the chunks found.
void finishReport(const ByteCursor& cursor, const ChunkDirectory& directory, LoadReport& report) {
    report.damage = directory.damage;
    report.damageCount = directory.damage.size();
    for (const DamageSite& site : cursor.damage())
        if (report.damage.size() < kMaxDamageSites) report.damage.push_back(site);
    report.damageCount += cursor.damageCount();
    report.truncated = cursor.truncated();
    report.countsCut = cursor.countsCut();
    report.truncatedAt = cursor.truncatedAt();
    report.countCutAt = cursor.countCutAt();
}

}  // namespace

bool isSupportedVersion(uint32_t version) {
    return version == 800 || version == 900 || version == 1000 || version == 1100 || version == 1200;
}

void readTopLevelChunks(ByteCursor& cursor, MdxDocument& model, LoadReport& report) {
    // The magic and the VERS tag are one 8-byte text; a mismatch is not put back.
    bool isMdx = cursor.readTag(8) == "MDLXVERS";
    report.magicFound = cursor.currentTag().starts_with("MDLX");
    if (!isMdx) {
        report.header = HeaderCheck::NotMdx;
        return;
    }
    cursor.advance(4);  // VERS size
    report.version = cursor.readU32();
    if (!isSupportedVersion(report.version)) {
        report.header = HeaderCheck::UnsupportedVersion;
        return;
    }
    report.header = HeaderCheck::Valid;
    model.formatVersion = report.version;
    for (std::string_view tag : {"MODL", "SEQS", "GLBS", "MTLS", "TEXS", "TXAN"}) readChunk(cursor, model, tag);
}

namespace {

MdxLoad readChunks(std::span<const uint8_t> fileImage) {
    auto document = std::make_shared<MdxDocument>();
    LoadReport report;
    report.fileSize = fileImage.size();
    ByteCursor cursor(fileImage);
    cursor.keepAcceptedChunks();
    readInOrder(cursor, *document, report);
    const ChunkDirectory directory = report.magicFound ? walkChunks(fileImage) : ChunkDirectory{};
    finishReport(cursor, directory, report);
    if (!report.magicFound) return MdxLoad{std::move(document), report};
    for (const auto& c : directory.chunks)
        if (!knownChunk(c.tag)) report.ignoredChunks.push_back(c.tag);

    // Where each chunk is: where the usual order found it, else where the walk by sizes did.
    const bool headerRead = report.header == HeaderCheck::Valid;
    std::vector<std::pair<std::string_view, uint64_t>> places;
    bool foundMore = false;
    for (std::string_view tag : kChunkOrder) {
        const auto& accepted = cursor.acceptedChunks();
        const auto inOrder = std::find_if(accepted.begin(), accepted.end(), [&](const auto& c) { return c.tag == tag; });
        if (headerRead && inOrder != accepted.end()) {
            places.emplace_back(tag, inOrder->offset);
        } else if (const auto* walked = directory.find(tag)) {
            places.emplace_back(tag, walked->offset);
            foundMore = true;
        }
    }
    if (!headerRead) {
        // A VERS chunk that is not the first one: the file is read if it says a version it knows.
        const auto* vers = report.header == HeaderCheck::NotMdx ? directory.find("VERS") : nullptr;
        if (!vers) return MdxLoad{std::move(document), report};
        report.version = versionAt(fileImage, vers->offset);
        if (!isSupportedVersion(report.version)) {
            report.header = HeaderCheck::UnsupportedVersion;
            return MdxLoad{std::move(document), report};
        }
        report.header = HeaderCheck::Valid;
    } else if (!foundMore || (!directory.resumed && !directory.startsAt(cursor.position()))) {
        // Everything known was found, or the usual order lost its way inside a chunk (a sequence
        // chunk with a remainder, a model chunk whose size is not its 372 bytes): what stands
        // after that point counts as absent, as it always has. But where a chunk's size leads
        // out of the chunks, and the walk had to find the next one after the damage, each chunk
        // is read from where it was found.
        return MdxLoad{std::move(document), report};
    }

    // Again from the start, each chunk from its place, in the usual order (the model name before
    // the geosets named after it, the geoset animations before the bones that refer to them).
    auto found = std::make_shared<MdxDocument>();
    found->formatVersion = report.version;
    ByteCursor again(fileImage);
    for (const auto& [tag, offset] : places) {
        again.seek(offset);
        readChunk(again, *found, tag);
    }
    report.chunksFoundBySize = !directory.resumed;
    finishReport(again, directory, report);
    return MdxLoad{std::move(found), report};
}

}  // namespace

MdxLoad readMdxDocument(std::span<const uint8_t> fileImage) {
    MdxLoad load = readChunks(fileImage);
    reportUnknownSkinBones(*load.document, load.report);
    return load;
}

}  // namespace tess
