// The header check, MODL, SEQS and the chunks passed over by size.
#include <gtest/gtest.h>

#include "tests/model/load_model.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

// The smallest geoset that shows whether the GEOS chunk was found.
GeosetDesc tinyGeoset() {
    return {.vertices = {{1, 2, 3}}};
}

TEST(MdxHeader, OnlyMdlxVers800IsRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HeaderCheck header;
        bool magicFound;
    };
    auto withContent = [](MdxBuilder b) { return b.model("Box").sequences({{.name = "Stand"}}).geosets({tinyGeoset()}).build(); };
    std::vector<uint8_t> extraChunkFirst =
        MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).chunk("XTRA", {1, 2, 3, 4}).raw(MdxBuilder::versChunk()).model("Box").build();
    const Case cases[] = {
        {"valid", withContent(MdxBuilder()), HeaderCheck::Valid, true},
        {"version 900", withContent(MdxBuilder().version(900)), HeaderCheck::UnsupportedVersion, true},
        {"version 1100", withContent(MdxBuilder().version(1100)), HeaderCheck::UnsupportedVersion, true},
        {"wrong magic", withContent(MdxBuilder().magic("MDLZ")), HeaderCheck::NotMdx, false},
        {"chunk before VERS", extraChunkFirst, HeaderCheck::NotMdx, true},
        {"empty file", {}, HeaderCheck::NotMdx, false},
        {"magic only", {'M', 'D', 'L', 'X'}, HeaderCheck::NotMdx, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = loadModel(c.bytes);
        EXPECT_EQ(m->loadReport().status, LoadStatus::Loaded);
        EXPECT_EQ(m->loadReport().header, c.header);
        EXPECT_EQ(m->loadReport().magicFound, c.magicFound);
        EXPECT_EQ(m->loadReport().fileSize, c.bytes.size());
        if (c.header == HeaderCheck::Valid) {
            EXPECT_EQ(m->modelName, "Box");
            EXPECT_EQ(m->sequenceCount, 1);
            EXPECT_EQ(m->geosetCount, 1);
            continue;
        }
        EXPECT_EQ(m->modelName, "");
        EXPECT_EQ(m->sequenceCount, 0);
        EXPECT_EQ(m->geosetCount, 0);
        EXPECT_EQ(m.animationRows(), kLeftoverRows);
        EXPECT_EQ(m.geosetRows(), kLeftoverRows);
        EXPECT_EQ(m->nodes.size(), static_cast<size_t>(kNodeCapacity));
    }
    EXPECT_EQ(loadModel(withContent(MdxBuilder().version(900)))->loadReport().version, 900u);
}

// After a bad header the later readers still test for their tags where the cursor stopped: at 8
// for a bad magic, at 16 for a bad version.
TEST(MdxHeader, LaterReadersRunFromWhereTheHeaderCheckStopped) {
    auto geosetAt16 = MdxBuilder().version(900).geosets({tinyGeoset()}).build();
    EXPECT_EQ(loadModel(geosetAt16)->geosetCount, 1);
    auto geosetAt8 = MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X', 'V', 'E', 'R', 'Z'}).geosets({tinyGeoset()}).build();
    EXPECT_EQ(loadModel(geosetAt8)->geosetCount, 1);
}

TEST(MdxModelChunk, NameAndFixedSize) {
    // The MODL size field is not used: 372 bytes are consumed whatever it says.
    for (uint32_t declared : {0u, 4u, 372u, 1000u, 0xFFFFFFFFu}) {
        auto m = loadModel(MdxBuilder().model("Windmill").withSize(declared).sequences({{.name = "Stand"}}).build());
        EXPECT_EQ(m->modelName, "Windmill") << declared;
        EXPECT_EQ(m->sequenceCount, 1) << declared;
    }
    // A name that runs over its 80-byte field is read up to the first NUL within 336 bytes, and
    // kept to 335 characters.
    auto m = loadModel(MdxBuilder().model(std::string(400, 'n')).build());
    EXPECT_EQ(m->modelName, std::string(335, 'n'));
    EXPECT_EQ(loadModel(MdxBuilder().model(std::string(100, 'n')).build())->modelName, std::string(100, 'n'));
}

TEST(MdxModelChunk, WithoutModlTheGeosetNameIsTheIndexAlone) {
    auto m = loadModel(MdxBuilder().geosets({tinyGeoset()}).build());
    EXPECT_EQ(m->modelName, "");
    ASSERT_EQ(m->geosetCount, 1);
    EXPECT_EQ(m->geosets[0].name, "  0");
}

TEST(MdxSequences, ReadInFileOrderIntoTheAnimationList) {
    auto m = loadModel(MdxBuilder()
                           .sequences({{.name = "Stand", .start = 0, .end = 1000},
                                       {.name = "Walk", .start = 1000, .end = 1000},  // zero length
                                       {.name = "Death", .start = -50, .end = 3000, .nonLooping = 1}})
                           .build());
    ASSERT_EQ(m->sequenceCount, 3);
    ASSERT_EQ(m->sequences.size(), 3u);
    EXPECT_EQ(m.animationRows(), (std::vector<std::string>{"Stand", "Walk", "Death"}));
    EXPECT_EQ(m->sequences[1].start, 1000);
    EXPECT_EQ(m->sequences[1].end, 1000);
    EXPECT_EQ(m->sequences[2].start, -50);
    EXPECT_EQ(m->sequences[2].end, 3000);
    EXPECT_EQ(m->sequences[2].nonLooping, 1u);
    EXPECT_EQ(m->sequences[0].nonLooping, 0u);
}

TEST(MdxSequences, ListIsEmptiedByAnEmptyChunkAndLeftAloneWithoutOne) {
    auto empty = loadModel(MdxBuilder().sequences({}).build());
    EXPECT_EQ(empty->sequenceCount, 0);
    EXPECT_TRUE(empty.animationRows().empty());

    auto absent = loadModel(MdxBuilder().model("Box").build());
    EXPECT_EQ(absent->sequenceCount, 0);
    EXPECT_EQ(absent.animationRows(), kLeftoverRows);
}

TEST(MdxSequences, NameOfEightyCharactersWithoutNulKeepsSeventyNine) {
    auto m = loadModel(MdxBuilder().sequences({{.name = std::string(80, 's')}}).build());
    ASSERT_EQ(m->sequenceCount, 1);
    EXPECT_EQ(m->sequences[0].name, std::string(79, 's'));
    EXPECT_EQ(m.animationRows()[0], std::string(79, 's'));
}

// Only whole records are read and the remainder is not skipped, so the next tag is tested
// short of where it stands and is not found.
TEST(MdxSequences, SizeNotAMultipleOfTheRecordLeavesTheCursorShort) {
    ByteWriter record;
    record.text("Stand", 80).i32(0).i32(1000).zeros(44);
    std::vector<uint8_t> content = record.data();
    content.resize(content.size() + 10, 0);
    auto shortBy10 = loadModel(MdxBuilder().chunk("SEQS", content).geosets({tinyGeoset()}).build());
    EXPECT_EQ(shortBy10->sequenceCount, 1);
    EXPECT_EQ(shortBy10->geosetCount, 0);

    content.resize(132);
    auto exact = loadModel(MdxBuilder().chunk("SEQS", content).geosets({tinyGeoset()}).build());
    EXPECT_EQ(exact->geosetCount, 1);
}

TEST(MdxPassedOverChunks, SkippedBySizeInTheirOrder) {
    auto m = loadModel(MdxBuilder()
                           .model("Box")
                           .sequences({{.name = "Stand"}})
                           .globalSequences({100, 200})
                           .chunk("MTLS", std::vector<uint8_t>(52, 7))
                           .chunk("TEXS", std::vector<uint8_t>(268, 'T'))
                           .chunk("TXAN", {})
                           .geosets({tinyGeoset()})
                           .build());
    EXPECT_EQ(m->geosetCount, 1);
    EXPECT_EQ(m->loadReport().truncated, false);
}

// A chunk where the reader does not expect one stops the reading there: everything after it
// counts as absent, and what came before is kept.
TEST(MdxPassedOverChunks, UnexpectedChunkHidesEverythingAfterIt) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"unknown tag", MdxBuilder().model("Box").sequences({{.name = "Stand"}}).chunk("XTRA", {1, 2, 3, 4}).geosets({tinyGeoset()}).bones({{.objectId = 0}}).build()},
        {"known tag out of order", MdxBuilder().model("Box").sequences({{.name = "Stand"}}).chunk("TEXS", {}).chunk("MTLS", {}).geosets({tinyGeoset()}).bones({{.objectId = 0}}).build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = loadModel(c.bytes);
        EXPECT_EQ(m->modelName, "Box");
        EXPECT_EQ(m->sequenceCount, 1);
        EXPECT_EQ(m->geosetCount, 0);
        EXPECT_EQ(m->nodeCount, 0);
        EXPECT_EQ(m.geosetRows(), kLeftoverRows);
    }
}

TEST(MdxPassedOverChunks, UnknownChunksAfterPivotsAreIgnored) {
    auto m = loadModel(MdxBuilder().geosets({tinyGeoset()}).bones({{.objectId = 0}}).pivots({{1, 2, 3}}).chunk("PREM", std::vector<uint8_t>(40, 1)).chunk("CLID", {}).build());
    EXPECT_EQ(m->geosetCount, 1);
    EXPECT_EQ(m->nodes[0].pivot[2], 3.0f);
    EXPECT_FALSE(m->loadReport().truncated);
}

}  // namespace
}  // namespace tess::test
