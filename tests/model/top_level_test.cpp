// The header check, MODL, SEQS and the chunks passed over by size.
#include <gtest/gtest.h>

#include "model/mdx_document.h"
#include "tests/model/list_rows.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

// The smallest geoset that shows whether the GEOS chunk was found.
GeosetDesc tinyGeoset() {
    return {.vertices = {{1, 2, 3}}};
}

TEST(MdxHeader, OnlyMdlxVersOfAKnownVersionIsRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HeaderCheck header;
        bool magicFound;
    };
    auto withContent = [](MdxBuilder b) { return b.model("Box").sequences({{.name = "Stand"}}).geosets({tinyGeoset()}).build(); };
    // Some tools write a chunk of their own before VERS; the chunks are then found by their sizes.
    std::vector<uint8_t> infoChunkFirst =
        withContent(MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).chunk("INFO", {1, 2, 3, 4}).raw(MdxBuilder::versChunk()));
    std::vector<uint8_t> noVersAtAll = MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).chunk("INFO", {1, 2, 3, 4}).model("Box").build();
    const Case cases[] = {
        {"valid", withContent(MdxBuilder()), HeaderCheck::Valid, true},
        {"version 700", withContent(MdxBuilder().version(700)), HeaderCheck::UnsupportedVersion, true},
        {"version 1300", withContent(MdxBuilder().version(1300)), HeaderCheck::UnsupportedVersion, true},
        {"wrong magic", withContent(MdxBuilder().magic("MDLZ")), HeaderCheck::NotMdx, false},
        {"chunk before VERS", infoChunkFirst, HeaderCheck::Valid, true},
        {"no VERS", noVersAtAll, HeaderCheck::NotMdx, true},
        {"empty file", {}, HeaderCheck::NotMdx, false},
        {"magic only", {'M', 'D', 'L', 'X'}, HeaderCheck::NotMdx, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [m, report] = readMdxDocument(c.bytes);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(report.header, c.header);
        EXPECT_EQ(report.magicFound, c.magicFound);
        EXPECT_EQ(report.fileSize, c.bytes.size());
        EXPECT_EQ(report.chunksFoundBySize, c.bytes == infoChunkFirst);
        if (c.header == HeaderCheck::Valid) {
            EXPECT_EQ(m->modelName, "Box");
            EXPECT_EQ(m->sequences.size(), 1u);
            EXPECT_EQ(m->geosets.size(), 1u);
            continue;
        }
        EXPECT_EQ(m->modelName, "");
        EXPECT_EQ(m->sequences.size(), 0u);
        EXPECT_EQ(m->geosets.size(), 0u);
        const ListRows rows = listRows(*m);
        EXPECT_EQ(rows.animations, kLeftoverRows);
        EXPECT_EQ(rows.geosets, kLeftoverRows);
        EXPECT_TRUE(m->nodes.empty());
    }
    EXPECT_EQ(readMdxDocument(withContent(MdxBuilder().version(1300))).report.version, 1300u);
}

// After a bad header the later readers still test for their tags where the cursor stopped: at 8
// for a bad magic, at 16 for a bad version.
TEST(MdxHeader, LaterReadersRunFromWhereTheHeaderCheckStopped) {
    auto geosetAt16 = MdxBuilder().version(1300).geosets({tinyGeoset()}).build();
    EXPECT_EQ(readMdxDocument(geosetAt16).document->geosets.size(), 1u);
    auto geosetAt8 = MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X', 'V', 'E', 'R', 'Z'}).geosets({tinyGeoset()}).build();
    EXPECT_EQ(readMdxDocument(geosetAt8).document->geosets.size(), 1u);
}

TEST(MdxModelChunk, NameAndFixedSize) {
    // The MODL size field is not used: 372 bytes are consumed whatever it says.
    for (uint32_t declared : {0u, 4u, 372u, 1000u, 0xFFFFFFFFu}) {
        const auto m =
            readMdxDocument(MdxBuilder().model("Windmill").withSize(declared).sequences({{.name = "Stand"}}).build())
                .document;
        EXPECT_EQ(m->modelName, "Windmill") << declared;
        EXPECT_EQ(m->sequences.size(), 1u) << declared;
    }
    // A name that runs over its 80-byte field is read up to the first NUL within 336 bytes, and
    // kept to 335 characters.
    const auto m = readMdxDocument(MdxBuilder().model(std::string(400, 'n')).build()).document;
    EXPECT_EQ(m->modelName, std::string(335, 'n'));
    EXPECT_EQ(readMdxDocument(MdxBuilder().model(std::string(100, 'n')).build()).document->modelName,
              std::string(100, 'n'));
}

TEST(MdxModelChunk, WithoutModlTheGeosetNameIsTheIndexAlone) {
    const auto m = readMdxDocument(MdxBuilder().geosets({tinyGeoset()}).build()).document;
    EXPECT_EQ(m->modelName, "");
    ASSERT_EQ(m->geosets.size(), 1u);
    EXPECT_EQ(m->geosets[0].name, "  0");
}

TEST(MdxSequences, ReadInFileOrderIntoTheAnimationList) {
    const auto m = readMdxDocument(MdxBuilder()
                                       .sequences({{.name = "Stand", .start = 0, .end = 1000},
                                                   {.name = "Walk", .start = 1000, .end = 1000},  // zero length
                                                   {.name = "Death", .start = -50, .end = 3000, .nonLooping = 1}})
                                       .build())
                       .document;
    ASSERT_EQ(m->sequences.size(), 3u);
    EXPECT_EQ(listRows(*m).animations, (std::vector<std::string>{"Stand", "Walk", "Death"}));
    EXPECT_EQ(m->sequences[1].start, 1000);
    EXPECT_EQ(m->sequences[1].end, 1000);
    EXPECT_EQ(m->sequences[2].start, -50);
    EXPECT_EQ(m->sequences[2].end, 3000);
    EXPECT_EQ(m->sequences[2].nonLooping, 1u);
    EXPECT_EQ(m->sequences[0].nonLooping, 0u);
}

TEST(MdxSequences, ListIsEmptiedByAnEmptyChunkAndLeftAloneWithoutOne) {
    const auto empty = readMdxDocument(MdxBuilder().sequences({}).build()).document;
    EXPECT_EQ(empty->sequences.size(), 0u);
    EXPECT_TRUE(listRows(*empty).animations.empty());

    const auto absent = readMdxDocument(MdxBuilder().model("Box").build()).document;
    EXPECT_EQ(absent->sequences.size(), 0u);
    EXPECT_EQ(listRows(*absent).animations, kLeftoverRows);
}

TEST(MdxSequences, NameOfEightyCharactersWithoutNulKeepsSeventyNine) {
    const auto m = readMdxDocument(MdxBuilder().sequences({{.name = std::string(80, 's')}}).build()).document;
    ASSERT_EQ(m->sequences.size(), 1u);
    EXPECT_EQ(m->sequences[0].name, std::string(79, 's'));
    EXPECT_EQ(listRows(*m).animations[0], std::string(79, 's'));
}

// Only whole records are read and the remainder is not skipped, so the next tag is tested
// short of where it stands and is not found.
TEST(MdxSequences, SizeNotAMultipleOfTheRecordLeavesTheCursorShort) {
    ByteWriter record;
    record.text("Stand", 80).i32(0).i32(1000).zeros(44);
    std::vector<uint8_t> content = record.data();
    content.resize(content.size() + 10, 0);
    const auto shortBy10 =
        readMdxDocument(MdxBuilder().chunk("SEQS", content).geosets({tinyGeoset()}).build()).document;
    EXPECT_EQ(shortBy10->sequences.size(), 1u);
    EXPECT_EQ(shortBy10->geosets.size(), 0u);

    content.resize(132);
    const auto exact = readMdxDocument(MdxBuilder().chunk("SEQS", content).geosets({tinyGeoset()}).build()).document;
    EXPECT_EQ(exact->geosets.size(), 1u);
}

TEST(MdxPassedOverChunks, SkippedBySizeInTheirOrder) {
    const auto [m, report] = readMdxDocument(MdxBuilder()
                                                 .model("Box")
                                                 .sequences({{.name = "Stand"}})
                                                 .globalSequences({100, 200})
                                                 .chunk("MTLS", std::vector<uint8_t>(52, 7))
                                                 .chunk("TEXS", std::vector<uint8_t>(268, 'T'))
                                                 .chunk("TXAN", {})
                                                 .geosets({tinyGeoset()})
                                                 .build());
    EXPECT_EQ(m->geosets.size(), 1u);
    EXPECT_EQ(m->globalSequences, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(report.truncated, false);
}

// A chunk where the reader does not expect one stops the reading there: everything after it
// counts as absent, and what came before is kept.
// A chunk the usual order does not expect there no longer hides the ones after it: they are found
// by walking the chunks by their sizes, and read as if the file had kept the usual order.
TEST(MdxPassedOverChunks, ChunksBehindAnUnexpectedOneAreFoundWhereTheyStand) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"unknown tag", MdxBuilder().model("Box").sequences({{.name = "Stand"}}).chunk("XTRA", {1, 2, 3, 4}).geosets({tinyGeoset()}).bones({{.objectId = 0}}).build()},
        {"known tag out of order", MdxBuilder().model("Box").sequences({{.name = "Stand"}}).chunk("TEXS", {}).chunk("MTLS", {}).geosets({tinyGeoset()}).bones({{.objectId = 0}}).build()},
    };
    const auto usual = readMdxDocument(
        MdxBuilder().model("Box").sequences({{.name = "Stand"}}).geosets({tinyGeoset()}).bones({{.objectId = 0}}).build());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [m, report] = readMdxDocument(c.bytes);
        EXPECT_TRUE(report.chunksFoundBySize);
        EXPECT_EQ(report.header, HeaderCheck::Valid);
        EXPECT_EQ(m->modelName, "Box");
        EXPECT_EQ(m->sequences.size(), 1u);
        ASSERT_EQ(m->geosets.size(), 1u);
        EXPECT_EQ(m->geosets[0].name, usual.document->geosets[0].name);
        EXPECT_EQ(m->geosets[0].bindVertices.size(), usual.document->geosets[0].bindVertices.size());
        EXPECT_EQ(m->nodes.size(), 1u);
        EXPECT_EQ(listRows(*m).geosets, listRows(*usual.document).geosets);
    }
    EXPECT_FALSE(usual.report.chunksFoundBySize);
    EXPECT_EQ(readMdxDocument(cases[0].bytes).report.ignoredChunks, std::vector<std::string>{"XTRA"});
}

TEST(MdxPassedOverChunks, UnknownChunksAfterPivotsAreIgnored) {
    const auto [m, report] = readMdxDocument(MdxBuilder()
                                                 .geosets({tinyGeoset()})
                                                 .bones({{.objectId = 0}})
                                                 .pivots({{1, 2, 3}})
                                                 .chunk("PREM", std::vector<uint8_t>(40, 1))
                                                 .chunk("CLID", {})
                                                 .build());
    EXPECT_EQ(m->geosets.size(), 1u);
    ASSERT_EQ(m->nodes.size(), 1u);
    EXPECT_EQ(m->nodes[0].pivot[2], 3.0f);
    EXPECT_FALSE(report.truncated);
}

}  // namespace
}  // namespace tess::test
