// The GEOS chunk: one record per geoset, each a fixed sequence of sub-chunks.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

constexpr size_t kGeosetNameSize = 100;  // 99 characters and the terminator
constexpr uint32_t kBoundsSize = 40;     // material id, selection group and flags, radius, minimum, maximum
constexpr uint32_t kExtentSize = 28;     // radius, minimum, maximum
constexpr uint32_t kIdsSize = 12;        // the ids at the start of the bounds block
constexpr uint64_t kTexCoordSize = 8;
constexpr uint64_t kUvSetHeaderSize = 8;  // "UVBS" and the pair count
constexpr size_t kLodNameField = 80;
constexpr uint64_t kTangentSize = 16;     // four floats per vertex
constexpr uint64_t kSkinVertexSize = 8;   // four bone indexes, four weights

// The texture-coordinate sets after the first, each "UVBS", its pair count and the pairs; they
// end at the first that is not there or whose tag and count would reach past the record.
void readFurtherUvSets(ByteCursor& cursor, uint32_t declared, uint64_t recordEnd, std::vector<std::vector<TexCoord>>& sets) {
    int32_t count = cursor.countThatFits(declared, kUvSetHeaderSize, recordEnd);
    for (int32_t k = 0; k < count; ++k) {
        if (!fitsBefore(cursor, recordEnd, kUvSetHeaderSize) || !cursor.optionalChunk("UVBS")) return;
        std::vector<TexCoord>& set = sets.emplace_back(static_cast<size_t>(cursor.readCount(kTexCoordSize, recordEnd)));
        for (TexCoord& uv : set) {
            uv.u = cursor.readF32();
            uv.v = cursor.readF32();
        }
    }
}

// SKIN: a byte count, then 4 bone indexes and 4 weights per vertex. Vertices it leaves out keep
// no weights (they stay where they were bound); bytes it holds beyond the vertices are passed over.
void readSkin(ByteCursor& cursor, uint64_t recordEnd, Geoset& geoset) {
    const uint64_t at = cursor.position() - 4;
    const uint32_t bytes = cursor.readU32();
    const uint64_t start = cursor.position();
    const size_t vertices = geoset.bindVertices.size();
    const auto held = static_cast<size_t>(cursor.countThatFits(bytes / kSkinVertexSize, kSkinVertexSize, recordEnd));
    geoset.skin.resize(vertices);
    for (size_t v = 0; v < std::min(held, vertices); ++v) {
        cursor.readBytes(geoset.skin[v].bones, 4);
        cursor.readBytes(geoset.skin[v].weights, 4);
    }
    if (uint64_t{bytes} != uint64_t{kSkinVertexSize} * vertices)
        cursor.noteDamage(at, "SKIN holds " + std::to_string(bytes) + " bytes for " + std::to_string(vertices) +
                                  " vertices of " + std::to_string(kSkinVertexSize) + " bytes each");
    cursor.seek(ByteCursor::saturatingAdd(start, bytes));
}

void readGeosetRecord(ByteCursor& cursor, const MdxDocument& model, int32_t index, Geoset& geoset) {
    uint64_t recordStart = cursor.position();
    uint32_t recordSize = cursor.readU32();
    // Every count below is cut to what the rest of the record can hold, so that records claiming
    // more than they carry cannot multiply the allocation.
    uint64_t recordEnd = ByteCursor::saturatingAdd(recordStart, recordSize);

    char name[kGeosetNameSize];
    std::snprintf(name, sizeof name, "%s%3d", model.modelName.c_str(), static_cast<int>(index));
    geoset.name = name;
    std::vector<GeosetVertex>& vertices = geoset.bindVertices;
    // A sub-chunk whose count is not what the others say it holds is damage.
    const auto expectCount = [&](const char* tag, uint64_t count, uint64_t expected) {
        if (count != expected)
            cursor.noteDamage(cursor.position() - 8, std::string("geoset ") + std::to_string(index) + "'s " + tag + " counts " +
                                                         std::to_string(count) + " where " + std::to_string(expected) +
                                                         " belong");
    };

    if (cursor.optionalChunk("VRTX")) {
        vertices.assign(static_cast<size_t>(cursor.readCount(12, recordEnd)), GeosetVertex{});
        for (GeosetVertex& v : vertices) {
            v.color = 0xFFFFFFFFu;
            for (float& c : v.position) c = cursor.readF32();
        }
    }
    // Version 800 files are read as they always were, with one normal and one vertex group per vertex
    // and one primitive group whatever the counts say. The newer layouts are read by their counts
    // (their tools write a vertex-group list of none when skin weights replace it): what a sub-chunk
    // holds beyond the vertices is passed over, and what it lacks stays zero.
    const bool newer = model.formatVersion > 800;
    if (cursor.optionalChunk("NRMS")) {
        const uint32_t count = cursor.readU32();
        expectCount("NRMS", count, vertices.size());
        const uint64_t data = cursor.position();
        for (size_t v = 0; v < vertices.size() && (!newer || v < count); ++v)
            for (float& c : vertices[v].normal) c = cursor.readF32();
        if (newer) cursor.seek(ByteCursor::saturatingAdd(data, uint64_t{count} * 12));
    }
    if (newer) {
        if (cursor.optionalChunk("PTYP")) cursor.advance(uint64_t{4} * cursor.readU32());
        if (cursor.optionalChunk("PCNT")) cursor.advance(uint64_t{4} * cursor.readU32());
        if (cursor.optionalChunk("PVTX")) {
            geoset.indices.assign(static_cast<size_t>(cursor.readCount(2, recordEnd)), 0);
            for (uint16_t& i : geoset.indices) i = cursor.readU16();
        }
    } else {
        // One primitive group of triangles: PTYP and PCNT are taken to hold one entry each.
        // More groups than one leave the rest of the record unread.
        const auto oneGroup = [&](const char* tag) {
            const uint32_t groups = cursor.readU32();
            if (groups != 1)
                cursor.noteDamage(cursor.position() - 8, "geoset " + std::to_string(index) + "'s " + tag + " lists " +
                                                             std::to_string(groups) + " primitive groups where one is read");
        };
        if (cursor.optionalChunk("PTYP")) {
            oneGroup("PTYP");
            cursor.advance(4);
        }
        if (cursor.optionalChunk("PCNT")) {
            oneGroup("PCNT");
            geoset.indices.assign(static_cast<size_t>(cursor.readCount(2, recordEnd)), 0);
        }
        if (cursor.optionalChunk("PVTX")) {
            expectCount("PVTX", cursor.readU32(), geoset.indices.size());  // not used: indexCount indices follow
            for (uint16_t& i : geoset.indices) i = cursor.readU16();
        }
    }
    if (cursor.optionalChunk("GNDX")) {
        const uint32_t count = cursor.readU32();
        // The newer tools write none where skin weights will stand in for them.
        if (!(newer && count == 0)) expectCount("GNDX", count, vertices.size());
        const uint64_t data = cursor.position();
        for (size_t v = 0; v < vertices.size() && (!newer || v < count); ++v) vertices[v].vertexGroup = cursor.readU8();
        if (newer) cursor.seek(ByteCursor::saturatingAdd(data, count));
    }
    if (cursor.optionalChunk("MTGC")) {
        std::vector<uint64_t> declared(static_cast<size_t>(cursor.readCount(4, recordEnd)));
        uint64_t total = 0;
        for (uint64_t& n : declared) {
            int32_t size = cursor.readI32();
            n = size > 0 ? static_cast<uint64_t>(size) : 0;
            total += n;
        }
        // The groups together cannot hold more ids than the record has room for.
        uint64_t budget = static_cast<uint64_t>(cursor.countThatFits(total, 4, recordEnd));
        geoset.matrixGroups.resize(declared.size());
        for (size_t g = 0; g < declared.size(); ++g) {
            uint64_t n = std::min(declared[g], budget);
            budget -= n;
            geoset.matrixGroups[g].objectIds.assign(static_cast<size_t>(n), 0);
        }
    }
    if (cursor.optionalChunk("MATS")) {
        const uint32_t count = cursor.readU32();
        uint64_t ids = 0;
        for (const MatrixGroup& group : geoset.matrixGroups) ids += group.objectIds.size();
        expectCount("MATS", count, ids);
        const uint64_t data = cursor.position();
        for (MatrixGroup& group : geoset.matrixGroups)
            for (int32_t& id : group.objectIds) id = cursor.readI32();
        if (newer) cursor.seek(ByteCursor::saturatingAdd(data, uint64_t{count} * 4));
    }
    if (fitsBefore(cursor, recordEnd, kIdsSize)) {
        geoset.materialId = cursor.readU32();
        geoset.selectionGroup = cursor.readU32();
        geoset.selectionFlags = cursor.readU32();
    } else {
        cursor.advance(kIdsSize);
    }
    if (newer) {
        geoset.lod = cursor.readI32();
        geoset.lodName = readText(cursor, kLodNameField);
    }
    cursor.advance(kBoundsSize - kIdsSize);
    cursor.advance(uint64_t{kExtentSize} * cursor.readU32());
    // The newer layouts may carry tangents and skin weights here; either may be missing.
    if (newer && fitsBefore(cursor, recordEnd, 8) && cursor.optionalChunk("TANG")) {
        geoset.hasTangents = true;
        const uint32_t count = cursor.readU32();
        expectCount("TANG", count, vertices.size());
        cursor.advance(kTangentSize * count);
    }
    if (newer && fitsBefore(cursor, recordEnd, 8) && cursor.optionalChunk("SKIN")) readSkin(cursor, recordEnd, geoset);
    uint32_t setCount = 1;
    if (cursor.optionalChunk("UVAS")) setCount = cursor.readU32();
    if (cursor.optionalChunk("UVBS")) {
        // The vertices take one pair each whatever the count says; the count tells where the next
        // set starts.
        uint32_t firstSetSize = cursor.readU32();
        expectCount("UVBS", firstSetSize, vertices.size());
        uint64_t nextSet = ByteCursor::saturatingAdd(cursor.position(), uint64_t{firstSetSize} * kTexCoordSize);
        for (GeosetVertex& v : vertices)
            for (float& c : v.texCoord) c = cursor.readF32();
        std::vector<TexCoord>& first = geoset.uvSets.emplace_back();
        first.reserve(vertices.size());
        for (const GeosetVertex& v : vertices) first.push_back({v.texCoord[0], v.texCoord[1]});
        if (nextSet <= recordEnd) {
            cursor.seek(nextSet);
            readFurtherUvSets(cursor, setCount > 1 ? setCount - 1 : 0, recordEnd, geoset.uvSets);
        }
    }
    checkRecordEnd(cursor, "geoset", static_cast<size_t>(index), recordStart, recordEnd);
    cursor.seek(recordEnd);
}

}  // namespace

void readGeosetChunk(ByteCursor& cursor, MdxDocument& model) {
    if (!cursor.optionalChunk("GEOS")) return;
    uint32_t chunkSize = cursor.readU32();
    RecordWalk walk = countRecords(cursor, chunkSize, 0, "GEOS");
    model.hasGeosetChunk = true;
    model.geosets.resize(static_cast<size_t>(walk.count));
    for (int32_t i = 0; i < walk.count; ++i) readGeosetRecord(cursor, model, i, model.geosets[static_cast<size_t>(i)]);
    cursor.seek(walk.chunkEnd);
}

}  // namespace tess
