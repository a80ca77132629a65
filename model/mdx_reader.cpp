#include "model/mdx_reader.h"

namespace tess {

namespace {

constexpr uint32_t kSupportedVersion = 800;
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

void skipChunkBySize(ByteCursor& cursor, std::string_view tag) {
    if (!cursor.optionalChunk(tag)) return;
    uint32_t size = cursor.readU32();
    cursor.advance(size);
}

}  // namespace

RecordWalk countRecords(ByteCursor& cursor, uint32_t chunkSize, uint32_t recordExtra) {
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
    cursor.seek(walk.chunkStart);
    return walk;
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
    if (report.version != kSupportedVersion) {
        report.header = HeaderCheck::UnsupportedVersion;
        return;
    }
    report.header = HeaderCheck::Valid;

    if (cursor.optionalChunk("MODL")) {
        cursor.advance(4);  // the size is not used: the chunk is always 372 bytes to us
        const std::string& text = cursor.readTag(kModelNameField);
        model.modelName = text.substr(0, kModelNameMax);
        cursor.advance(kModelRestSize);
    } else {
        model.modelName.clear();
    }

    if (cursor.optionalChunk("SEQS")) readSequences(cursor, model);

    skipChunkBySize(cursor, "GLBS");
    if (cursor.optionalChunk("MTLS")) model.materials = readMaterials(cursor, cursor.readU32());
    if (cursor.optionalChunk("TEXS")) model.textures = readTextures(cursor, cursor.readU32());
    skipChunkBySize(cursor, "TXAN");
}

MdxLoad readMdxDocument(std::span<const uint8_t> fileImage) {
    auto document = std::make_shared<MdxDocument>();
    MdxDocument& model = *document;
    LoadReport report;
    report.fileSize = fileImage.size();
    ByteCursor cursor(fileImage);
    readTopLevelChunks(cursor, model, report);
    readGeosetChunk(cursor, model);
    readGeosetAnimationChunk(cursor, model);
    readNodeChunks(cursor, model);
    report.truncated = cursor.truncated();
    report.countsCut = cursor.countsCut();
    return MdxLoad{std::move(document), report};
}

}  // namespace tess
