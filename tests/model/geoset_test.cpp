// The GEOS chunk: sub-chunks in their order, the fixed blocks, names, and damaged records.
#include <gtest/gtest.h>

#include "anim/animation_state.h"
#include "model/mdx_document.h"
#include "tests/model/list_rows.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

GeosetDesc fullGeoset() {
    return {
        .vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}},
        .normals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
        .uvs = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}},
        .indices = {0, 1, 2, 0, 2, 3},
        .vertexGroups = {0, 1, 1, 0},
        .matrixGroups = {{7}, {7, 9}},
        .extents = {{.radius = 5}, {.radius = 6}},
    };
}

TEST(MdxGeosets, FullRecordIsReadIntoTheModel) {
    const auto [m, report] = readMdxDocument(MdxBuilder().model("Box").geosets({fullGeoset()}).build());
    ASSERT_EQ(m->geosets.size(), 1u);
    const Geoset& g = m->geosets[0];
    ASSERT_EQ(g.bindVertices.size(), 4u);
    EXPECT_EQ(g.bindVertices[1].position[0], 10.0f);
    EXPECT_EQ(g.bindVertices[3].position[2], 10.0f);
    EXPECT_EQ(g.bindVertices[3].normal[0], -1.0f);
    EXPECT_EQ(g.bindVertices[3].texCoord[0], 0.5f);
    EXPECT_EQ(g.bindVertices[3].texCoord[1], 0.25f);
    EXPECT_EQ(g.bindVertices[2].vertexGroup, 1);
    for (const GeosetVertex& v : g.bindVertices) EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(g.matrixGroups.size(), 2u);
    EXPECT_EQ(g.matrixGroups[0].objectIds, (std::vector<int32_t>{7}));
    EXPECT_EQ(g.matrixGroups[1].objectIds, (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(g.name, "Box  0");
    EXPECT_EQ(listRows(*m).geosets, (std::vector<std::string>{"Box  0"}));

    // An animation state starts from the bind pose, in a working copy of its own.
    AnimationState state(m);
    ASSERT_EQ(state.vertices.size(), 1u);
    const std::vector<GeosetVertex>& working = state.vertices[0];
    ASSERT_EQ(g.bindVertices.size(), working.size());
    for (size_t i = 0; i < working.size(); ++i) {
        EXPECT_EQ(g.bindVertices[i].position[0], working[i].position[0]);
        EXPECT_EQ(g.bindVertices[i].normal[1], working[i].normal[1]);
        EXPECT_EQ(working[i].color, 0xFFFFFFFFu);
    }
    // The two arrays are separate copies.
    state.vertices[0][1].position[0] = 99;
    EXPECT_EQ(m->geosets[0].bindVertices[1].position[0], 10.0f);
    EXPECT_FALSE(report.truncated);
    EXPECT_FALSE(report.countsCut);
}

TEST(MdxGeosets, NamesRightAlignTheIndexInThreeColumns) {
    std::vector<GeosetDesc> many(1001);
    const auto m = readMdxDocument(MdxBuilder().model("Box").geosets(many).build()).document;
    ASSERT_EQ(m->geosets.size(), 1001u);
    const std::pair<int, const char*> cases[] = {{0, "Box  0"}, {12, "Box 12"}, {123, "Box123"}, {1000, "Box1000"}};
    const ListRows rows = listRows(*m);
    for (auto [index, name] : cases) {
        EXPECT_EQ(m->geosets[static_cast<size_t>(index)].name, name);
        EXPECT_EQ(rows.geosets[static_cast<size_t>(index)], name);
    }
    EXPECT_EQ(rows.geosets.size(), 1001u);
}

TEST(MdxGeosets, LongModelNameIsCutToNinetyNineCharacters) {
    const auto m = readMdxDocument(MdxBuilder().model(std::string(200, 'x')).geosets({{}}).build()).document;
    ASSERT_EQ(m->geosets.size(), 1u);
    EXPECT_EQ(m->geosets[0].name, std::string(99, 'x'));
}

TEST(MdxGeosets, ChunkAbsentOrEmpty) {
    const auto absent =
        readMdxDocument(MdxBuilder().geosetAnimations({{}}).bones({{.objectId = 3, .geosetAnimationId = 0}}).build())
            .document;
    EXPECT_TRUE(absent->geosets.empty());
    EXPECT_EQ(listRows(*absent).geosets, kLeftoverRows);
    EXPECT_EQ(absent->geosetAnimations.size(), 1u);
    EXPECT_EQ(absent->nodes.size(), 1u);

    const auto empty = readMdxDocument(MdxBuilder().geosets({}).bones({{.objectId = 3}}).build()).document;
    EXPECT_EQ(empty->geosets.size(), 0u);
    EXPECT_TRUE(listRows(*empty).geosets.empty());
    EXPECT_EQ(empty->nodes.size(), 1u);
}

// Missing sub-chunks leave their fields zero; the ones after them are still found.
TEST(MdxGeosets, MissingSubChunksLeaveTheirFieldsEmpty) {
    struct Case {
        std::vector<std::string> omit;
        size_t vertexCount, indexCount, matrixGroupCount;
        bool normals, uvs, groups, indexValues;
    };
    const Case cases[] = {
        {{"NRMS"}, 4, 6, 2, false, true, true, true},
        {{"UVAS", "UVBS"}, 4, 6, 2, true, false, true, true},
        {{"UVAS"}, 4, 6, 2, true, true, true, true},
        {{"GNDX"}, 4, 6, 2, true, true, false, true},
        {{"PCNT", "PVTX"}, 4, 0, 2, true, true, true, false},
        {{"PVTX"}, 4, 6, 2, true, true, true, false},  // indices allocated by PCNT, left zero
        {{"PTYP"}, 4, 6, 2, true, true, true, true},
        {{"MTGC", "MATS"}, 4, 6, 0, true, true, true, true},
        // NRMS then reads no normals, so its data stands where PTYP is expected: all that follows is absent.
        {{"VRTX"}, 0, 0, 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        GeosetDesc g = fullGeoset();
        g.omit = c.omit;
        const auto m = readMdxDocument(MdxBuilder().geosets({g, fullGeoset()}).build()).document;
        SCOPED_TRACE(c.omit.front());
        ASSERT_EQ(m->geosets.size(), 2u);
        const Geoset& got = m->geosets[0];
        EXPECT_EQ(got.bindVertices.size(), c.vertexCount);
        EXPECT_EQ(got.indices.size(), c.indexCount);
        EXPECT_EQ(got.matrixGroups.size(), c.matrixGroupCount);
        if (c.vertexCount > 0) {
            EXPECT_EQ(got.bindVertices[3].normal[0], c.normals ? -1.0f : 0.0f);
            EXPECT_EQ(got.bindVertices[3].texCoord[1], c.uvs ? 0.25f : 0.0f);
            EXPECT_EQ(got.bindVertices[1].vertexGroup, c.groups ? 1 : 0);
        }
        if (c.indexCount > 0) {
            EXPECT_EQ(got.indices[1], c.indexValues ? 1 : 0);
        }
        // The next record is not disturbed.
        EXPECT_EQ(m->geosets[1].bindVertices.size(), 4u);
        EXPECT_EQ(m->geosets[1].bindVertices[3].texCoord[1], 0.25f);
        EXPECT_EQ(m->geosets[1].matrixGroups[1].objectIds[1], 9);
    }
}

TEST(MdxGeosets, MatrixGroupsWithoutIdsAreZeroFilled) {
    GeosetDesc g = fullGeoset();
    g.omit = {"MATS"};
    const auto m = readMdxDocument(MdxBuilder().geosets({g}).build()).document;
    const Geoset& got = m->geosets[0];
    ASSERT_EQ(got.matrixGroups.size(), 2u);
    EXPECT_EQ(got.matrixGroups[1].objectIds.size(), 2u);
    EXPECT_EQ(got.matrixGroups[1].objectIds, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(got.bindVertices[3].texCoord[1], 0.25f);
}

// Two primitive groups: the reader passes over one count and one entry only, so the next tag is
// not found and the rest of the record counts as absent; the next record is read normally.
TEST(MdxGeosets, SecondPrimitiveGroupHidesTheRestOfTheRecord) {
    GeosetDesc g = fullGeoset();
    g.primitiveTypes = {4, 4};
    const auto m = readMdxDocument(MdxBuilder().geosets({g, fullGeoset()}).build()).document;
    ASSERT_EQ(m->geosets.size(), 2u);
    EXPECT_EQ(m->geosets[0].bindVertices.size(), 4u);
    EXPECT_EQ(m->geosets[0].indices.size(), 0u);
    EXPECT_EQ(m->geosets[0].matrixGroups.size(), 0u);
    EXPECT_EQ(m->geosets[0].bindVertices[3].texCoord[1], 0.0f);
    EXPECT_EQ(m->geosets[1].indices.size(), 6u);

    GeosetDesc counts = fullGeoset();
    counts.primitiveCounts = {3, 3};
    const auto m2 = readMdxDocument(MdxBuilder().geosets({counts}).build()).document;
    EXPECT_EQ(m2->geosets[0].indices.size(), 3u);
    EXPECT_EQ(m2->geosets[0].indices, (std::vector<uint16_t>{0, 0, 0}));  // PVTX not found
}

TEST(MdxGeosets, FirstTextureCoordinateSetIsUsed) {
    GeosetDesc g = fullGeoset();
    g.extraUvSets = {std::vector<Vec2>(4, Vec2{9, 9})};
    const auto m = readMdxDocument(MdxBuilder().geosets({g, fullGeoset()}).build()).document;
    EXPECT_EQ(m->geosets[0].bindVertices[3].texCoord[0], 0.5f);
    EXPECT_EQ(m->geosets[1].bindVertices.size(), 4u);
}

TEST(MdxGeosets, MaterialIdsAndEveryUvSetAreRead) {
    GeosetDesc g = fullGeoset();
    g.materialId = 3;
    g.selectionGroup = 2;
    g.selectionFlags = 4;
    g.extraUvSets = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {{-1, -2}}};
    GeosetDesc next = fullGeoset();
    next.materialId = 1;
    const auto [m, report] = readMdxDocument(MdxBuilder().geosets({g, next}).bones({{.objectId = 0}}).build());
    ASSERT_EQ(m->geosets.size(), 2);
    const Geoset& got = m->geosets[0];
    EXPECT_EQ(got.materialId, 3u);
    EXPECT_EQ(got.selectionGroup, 2u);
    EXPECT_EQ(got.selectionFlags, 4u);
    ASSERT_EQ(got.uvSets.size(), 3u);
    ASSERT_EQ(got.uvSets[0].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.uvSets[0][i].u, got.bindVertices[i].texCoord[0]);
        EXPECT_EQ(got.uvSets[0][i].v, got.bindVertices[i].texCoord[1]);
    }
    EXPECT_EQ(got.bindVertices[3].texCoord[0], 0.5f);  // the vertices keep the first set
    ASSERT_EQ(got.uvSets[1].size(), 4u);
    EXPECT_EQ(got.uvSets[1][3].u, 7.0f);
    EXPECT_EQ(got.uvSets[1][3].v, 8.0f);
    ASSERT_EQ(got.uvSets[2].size(), 1u);  // each set has its own count
    EXPECT_EQ(got.uvSets[2][0].v, -2.0f);
    EXPECT_EQ(m->geosets[1].materialId, 1u);
    EXPECT_EQ(m->geosets[1].uvSets.size(), 1u);
    EXPECT_EQ(m->nodes.size(), 1u);
    EXPECT_FALSE(report.countsCut);
    EXPECT_FALSE(report.truncated);
}

// The further sets are read within their record only: lying set and pair counts are cut, a set
// header cut by the record's end is not read, and the vertices and the next record are as before.
TEST(MdxGeosets, UvSetsStayWithinTheRecord) {
    ByteWriter hugeSet;
    hugeSet.tag("UVBS").u32(0x7FFFFFFF).floats({1, 1, 2, 2});
    struct Case {
        const char* what;
        std::vector<std::vector<Vec2>> extraUvSets;
        std::map<std::string, uint32_t> countOverride;
        std::vector<uint8_t> tail;
        std::vector<Vec2> firstSet;  // empty: fullGeoset()'s
        std::vector<size_t> setSizes;
        bool countsCut;
    };
    const Case cases[] = {
        {"more sets counted than held", {{{1, 1}}}, {{"UVAS", 7}}, {}, {}, {4, 1}, true},
        {"fewer sets counted than held", {{{1, 1}}, {{2, 2}}}, {{"UVAS", 2}}, {}, {}, {4, 1}, false},
        {"huge pair count", {}, {{"UVAS", 2}}, hugeSet.data(), {}, {4, 2}, true},
        {"set header cut by the record", {{{1, 1}}}, {{"UVAS", 3}}, {'U', 'V', 'B', 'S'}, {}, {4, 1}, false},
        {"first set longer than the vertices", {{{1, 1}}}, {}, {}, std::vector<Vec2>(6, Vec2{0.5f, 0.25f}), {4, 1}, false},
        {"first set count past the record", {{{1, 1}}}, {{"UVBS", 0x7FFFFFFF}}, {}, {}, {4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeosetDesc g = fullGeoset();
        g.extraUvSets = c.extraUvSets;
        g.countOverride = c.countOverride;
        g.tail = c.tail;
        if (!c.firstSet.empty()) g.uvs = c.firstSet;
        const auto [m, report] = readMdxDocument(MdxBuilder().geosets({g, fullGeoset()}).bones({{.objectId = 0}}).build());
        ASSERT_EQ(m->geosets.size(), 2);
        const Geoset& got = m->geosets[0];
        ASSERT_EQ(got.uvSets.size(), c.setSizes.size());
        for (size_t k = 0; k < c.setSizes.size(); ++k) EXPECT_EQ(got.uvSets[k].size(), c.setSizes[k]) << k;
        EXPECT_EQ(got.bindVertices[3].texCoord[1], 0.25f);
        EXPECT_EQ(got.uvSets[0][3].v, 0.25f);
        if (c.setSizes.size() > 1) {
            EXPECT_EQ(got.uvSets[1][0].u, 1.0f);
        }
        EXPECT_EQ(m->geosets[1].uvSets.size(), 1u);
        EXPECT_EQ(m->geosets[1].bindVertices[3].texCoord[1], 0.25f);
        EXPECT_EQ(m->nodes.size(), 1u);
        EXPECT_EQ(report.countsCut, c.countsCut);
        EXPECT_FALSE(report.truncated);
    }
}

// A record that ends before its bounds block keeps material id and selection zero rather than
// taking them from the next record.
TEST(MdxGeosets, IdsPastTheRecordAreNotRead) {
    GeosetDesc cut = fullGeoset();
    cut.materialId = 5;
    cut.order = {"VRTX", "NRMS", "PTYP", "PCNT", "PVTX", "GNDX", "MTGC", "MATS"};
    GeosetDesc next = fullGeoset();
    next.materialId = 9;
    const auto [m, report] = readMdxDocument(MdxBuilder().geosets({cut, next}).build());
    ASSERT_EQ(m->geosets.size(), 2);
    EXPECT_EQ(m->geosets[0].materialId, 0u);
    EXPECT_EQ(m->geosets[0].selectionGroup, 0u);
    EXPECT_EQ(m->geosets[0].matrixGroups[1].objectIds[1], 9);
    EXPECT_EQ(m->geosets[1].materialId, 9u);
}

// The count fields of NRMS, PVTX, GNDX, MATS and UVBS are not looked at.
TEST(MdxGeosets, ElementCountsComeFromVrtxAndPcntOnly) {
    GeosetDesc g = fullGeoset();
    g.countOverride = {{"NRMS", 1}, {"PVTX", 100}, {"GNDX", 0}, {"MATS", 0}, {"UVBS", 2}, {"UVAS", 7}};
    const auto m = readMdxDocument(MdxBuilder().geosets({g}).build()).document;
    const Geoset& got = m->geosets[0];
    EXPECT_EQ(got.bindVertices[3].normal[0], -1.0f);
    EXPECT_EQ(got.indices.size(), 6u);
    EXPECT_EQ(got.bindVertices[2].vertexGroup, 1);
    EXPECT_EQ(got.matrixGroups[1].objectIds[1], 9);
    EXPECT_EQ(got.bindVertices[3].texCoord[1], 0.25f);
}

// Whatever the sub-chunks consumed, the next record starts at record start + inclusive size.
TEST(MdxGeosets, NextRecordStartsWhereTheSizeSays) {
    GeosetDesc padded = fullGeoset();
    padded.tail = std::vector<uint8_t>(37, 0xEE);
    const auto m =
        readMdxDocument(MdxBuilder().geosets({padded, fullGeoset()}).bones({{.objectId = 1}}).build()).document;
    ASSERT_EQ(m->geosets.size(), 2u);
    EXPECT_EQ(m->geosets[1].indices.size(), 6u);
    EXPECT_EQ(m->nodes.size(), 1u);
}

// A record whose inclusive size is below 4, or larger than what is left of the chunk, ends the
// walk: the records before it are kept and the chunks after GEOS are still found.
TEST(MdxGeosets, DamagedRecordSizeEndsTheWalk) {
    for (uint32_t badSize : {0u, 3u, 100000u}) {
        GeosetDesc bad = fullGeoset();
        bad.sizeOverride = badSize;
        const auto m =
            readMdxDocument(MdxBuilder().geosets({fullGeoset(), bad, fullGeoset()}).bones({{.objectId = 1}}).build())
                .document;
        SCOPED_TRACE(badSize);
        EXPECT_EQ(m->geosets.size(), 1u);
        EXPECT_EQ(listRows(*m).geosets.size(), 1u);
        EXPECT_EQ(m->geosets[0].indices.size(), 6u);
        EXPECT_EQ(m->nodes.size(), 1u);
    }
}

// A file that ends early keeps what was read: bytes beyond the end read as zeros, and no array
// gets more elements than the bytes left could hold.
TEST(MdxGeosets, FileCutInsideARecordKeepsWhatWasRead) {
    std::vector<uint8_t> bytes = MdxBuilder().model("Box").geosets({fullGeoset()}).build();
    // The record starts after the header (16), MODL (8 + 372), GEOS tag and size (8) and its own
    // size (4); VRTX is 8 + 48 bytes, NRMS 8 + 48: cut after the second normal.
    size_t normals = 16 + 380 + 8 + 4 + 56 + 8;
    bytes.resize(normals + 24);
    const auto [m, report] = readMdxDocument(bytes);
    ASSERT_EQ(m->geosets.size(), 1u);
    const Geoset& g = m->geosets[0];
    EXPECT_TRUE(report.truncated);
    ASSERT_EQ(g.bindVertices.size(), 4u);
    EXPECT_EQ(g.bindVertices[3].position[2], 10.0f);
    EXPECT_EQ(g.bindVertices[1].normal[0], 1.0f);
    EXPECT_EQ(g.bindVertices[2].normal[1], 0.0f);
    EXPECT_EQ(g.indices.size(), 0u);
    EXPECT_EQ(g.name, "Box  0");

    // Cut inside the positions: only whole vertices that the file holds are kept.
    bytes.resize(16 + 380 + 8 + 4 + 8 + 30);
    const auto [cut, cutReport] = readMdxDocument(bytes);
    ASSERT_EQ(cut->geosets.size(), 1u);
    EXPECT_EQ(cut->geosets[0].bindVertices.size(), 2u);
    EXPECT_TRUE(cutReport.countsCut);
}

// Counts far beyond the file are cut to what the record can hold, and negative ones (as signed
// counts) mean none: no huge allocation either way.
TEST(MdxGeosets, HugeCountsAreCutToTheRecord) {
    struct Case {
        const char* tag;
        uint32_t count;
    };
    const Case cases[] = {{"VRTX", 0x7FFFFFFFu}, {"VRTX", 0xFFFFFFFFu}, {"PCNT", 0x80000000u}, {"MTGC", 0x40000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        GeosetDesc g = fullGeoset();
        if (std::string(c.tag) == "PCNT")
            g.primitiveCounts = {c.count};
        else
            g.countOverride = {{c.tag, c.count}};
        const auto [m, report] = readMdxDocument(MdxBuilder().geosets({g}).build());
        ASSERT_EQ(m->geosets.size(), 1u);
        const Geoset& got = m->geosets[0];
        EXPECT_TRUE(report.countsCut);
        EXPECT_LT(got.bindVertices.size(), 100u);
        EXPECT_LT(got.indices.size(), 200u);
        EXPECT_LT(got.matrixGroups.size(), 50u);
    }
}

// Each record's counts are cut to that record, so many records that each claim the rest of the
// file cannot add up to more elements than the file holds.
TEST(MdxGeosets, CountsOfManyRecordsTogetherStayWithinTheFile) {
    GeosetDesc g = fullGeoset();
    g.countOverride = {{"VRTX", 0x7FFFFFFFu}};
    g.primitiveCounts = {0x7FFFFFFFu};
    std::vector<uint8_t> bytes = MdxBuilder().geosets(std::vector<GeosetDesc>(200, g)).build();
    const auto m = readMdxDocument(bytes).document;
    ASSERT_EQ(m->geosets.size(), 200u);
    size_t vertices = 0, indices = 0;
    for (const Geoset& got : m->geosets) {
        vertices += got.bindVertices.size();
        indices += got.indices.size();
    }
    EXPECT_LE(vertices, bytes.size() / 12);
    EXPECT_LE(indices, bytes.size() / 2);
}

TEST(MdxGeosets, MatrixGroupSizesTogetherStayWithinTheRecord) {
    GeosetDesc g = fullGeoset();
    // Right after GNDX, three groups that each claim two billion ids.
    ByteWriter groups;
    groups.tag("MTGC").u32(3).u32(0x7FFFFFFF).u32(0x7FFFFFFF).u32(0x7FFFFFFF);
    g.tail = groups.data();
    g.order = {"VRTX", "NRMS", "PTYP", "PCNT", "PVTX", "GNDX"};
    const auto [m, report] = readMdxDocument(MdxBuilder().geosets({g}).build());
    const Geoset& got = m->geosets[0];
    ASSERT_EQ(got.matrixGroups.size(), 3u);
    size_t total = 0;
    for (const MatrixGroup& group : got.matrixGroups) total += group.objectIds.size();
    EXPECT_LE(total, 10u);
    EXPECT_TRUE(report.countsCut);
}

// Values that consumers must guard stay as the file gives them.
TEST(MdxGeosets, IndicesGroupsAndIdsAreKeptAsRead) {
    GeosetDesc g = fullGeoset();
    g.indices = {0, 1, 65535};
    g.vertexGroups = {0, 200, 255, 1};
    g.matrixGroups = {{-1}, {1000000}};
    const auto m = readMdxDocument(MdxBuilder().geosets({g}).build()).document;
    const Geoset& got = m->geosets[0];
    EXPECT_EQ(got.indices[2], 65535);
    EXPECT_EQ(got.bindVertices[2].vertexGroup, 255);
    EXPECT_EQ(got.matrixGroups[0].objectIds[0], -1);
    EXPECT_EQ(got.matrixGroups[1].objectIds[0], 1000000);
}

}  // namespace
}  // namespace tess::test
