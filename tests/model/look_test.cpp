// Textures (TEXS) and materials with their layers and tracks (MTLS): the values read, damaged
// records, and that the chunks after them are found where passing over them by size would.
#include <gtest/gtest.h>

#include "model/mdx_document.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

GeosetDesc tinyGeoset() {
    return {.vertices = {{1, 2, 3}}};
}

// A typical unit's look: team colour under a blended skin.
std::vector<MaterialDesc> unitMaterials() {
    return {
        {.priorityPlane = -1,
         .flags = 0x20,
         .layers = {{.filterMode = 0, .textureId = 0},
                    {.filterMode = 2,
                     .shadingFlags = 0x11,
                     .textureId = 1,
                     .textureAnimationId = 3,
                     .coordId = 1,
                     .alpha = 0.5f,
                     .textureIdTrack = IntegerTrack{.interpolation = 0,
                                                    .globalSequenceId = 2,
                                                    .keys = {{.time = 0, .value = {1}}, {.time = 700, .value = {0}}}},
                     .alphaTrack = ScalarTrack{.interpolation = 2,
                                               .keys = {{.time = 100, .value = {0.25f}, .inTangent = {9}, .outTangent = {8}},
                                                        {.time = 900, .value = {0.75f}}}}}}},
        {.flags = 1, .layers = {{.filterMode = 3, .textureId = 1}}},
    };
}

TEST(MdxTextures, RecordsAreReadInFileOrder) {
    const auto [m, report] = readMdxDocument(MdxBuilder()
                           .textures({{.replaceableId = 1},
                                      {.path = "Textures\\Footman.blp", .flags = 3},
                                      {.replaceableId = 31, .path = std::string(260, 'p'), .flags = 2}})
                           .geosets({tinyGeoset()})
                           .build());
    ASSERT_EQ(m->textures.size(), 3u);
    EXPECT_EQ(m->textures[0].replaceableId, 1u);
    EXPECT_EQ(m->textures[0].path, "");
    EXPECT_EQ(m->textures[1].path, "Textures\\Footman.blp");
    EXPECT_EQ(m->textures[1].flags, 3u);
    // A path filling its field keeps 259 characters, and the flags behind it stay in place.
    EXPECT_EQ(m->textures[2].path, std::string(259, 'p'));
    EXPECT_EQ(m->textures[2].replaceableId, 31u);
    EXPECT_EQ(m->textures[2].flags, 2u);
    EXPECT_EQ(m->geosets.size(), 1);
    EXPECT_FALSE(report.countsCut);
}

TEST(MdxMaterials, LayersAndTheirTracksAreRead) {
    const auto [m, report] = readMdxDocument(MdxBuilder().materials(unitMaterials()).textures({{.replaceableId = 1}, {.path = "a.blp"}}).build());
    ASSERT_EQ(m->materials.size(), 2u);
    const Material& unit = m->materials[0];
    EXPECT_EQ(unit.priorityPlane, -1);
    EXPECT_EQ(unit.flags, 0x20u);
    ASSERT_EQ(unit.layers.size(), 2u);
    EXPECT_EQ(unit.layers[0].filterMode, 0u);
    EXPECT_EQ(unit.layers[0].textureAnimationId, -1);
    EXPECT_EQ(unit.layers[0].alpha, 1.0f);
    EXPECT_TRUE(unit.layers[0].textureIdTrack.keys.empty());
    EXPECT_TRUE(unit.layers[0].alphaTrack.keys.empty());

    const MaterialLayer& skin = unit.layers[1];
    EXPECT_EQ(skin.filterMode, 2u);
    EXPECT_EQ(skin.shadingFlags, 0x11u);
    EXPECT_EQ(skin.textureId, 1);
    EXPECT_EQ(skin.textureAnimationId, 3);
    EXPECT_EQ(skin.coordId, 1u);
    EXPECT_EQ(skin.alpha, 0.5f);
    EXPECT_EQ(skin.textureIdTrack.interpolation, 0u);
    EXPECT_EQ(skin.textureIdTrack.globalSequenceId, 2);
    ASSERT_EQ(skin.textureIdTrack.keys.size(), 2u);
    EXPECT_EQ(skin.textureIdTrack.keys[0].value, 1);
    EXPECT_EQ(skin.textureIdTrack.keys[1].time, 700);
    EXPECT_EQ(skin.textureIdTrack.keys[1].value, 0);
    // Hermite keys carry tangents, one in and one out per key.
    EXPECT_EQ(skin.alphaTrack.interpolation, 2u);
    ASSERT_EQ(skin.alphaTrack.inTangents.size(), 2u);
    ASSERT_EQ(skin.alphaTrack.outTangents.size(), 2u);
    EXPECT_EQ(skin.alphaTrack.inTangents[0].value, 9.0f);
    EXPECT_EQ(skin.alphaTrack.outTangents[0].value, 8.0f);
    EXPECT_EQ(skin.alphaTrack.outTangents[1].time, 900);
    EXPECT_TRUE(skin.textureIdTrack.inTangents.empty());
    EXPECT_EQ(skin.alphaTrack.globalSequenceId, -1);
    ASSERT_EQ(skin.alphaTrack.keys.size(), 2u);
    EXPECT_EQ(skin.alphaTrack.keys[0].time, 100);
    EXPECT_EQ(skin.alphaTrack.keys[0].value, 0.25f);
    EXPECT_EQ(skin.alphaTrack.keys[1].time, 900);
    EXPECT_EQ(skin.alphaTrack.keys[1].value, 0.75f);

    EXPECT_EQ(m->materials[1].flags, 1u);
    ASSERT_EQ(m->materials[1].layers.size(), 1u);
    EXPECT_EQ(m->materials[1].layers[0].filterMode, 3u);
    ASSERT_EQ(m->textures.size(), 2u);  // TEXS is found behind MTLS
    EXPECT_EQ(m->textures[1].path, "a.blp");
    EXPECT_FALSE(report.countsCut);
}

TEST(MdxMaterials, LayerTracksMayComeInEitherOrder) {
    LayerDesc layer{.alphaTrack = ScalarTrack{.keys = {{.time = 5, .value = {0.5f}}}},
                    .tail = MdxBuilder::integerTrack("KMTF", {.keys = {{.time = 6, .value = {4}}}})};
    const auto [m, report] = readMdxDocument(MdxBuilder().materials({{.layers = {layer}}}).build());
    const MaterialLayer& got = m->materials.at(0).layers.at(0);
    ASSERT_EQ(got.alphaTrack.keys.size(), 1u);
    EXPECT_EQ(got.alphaTrack.keys[0].value, 0.5f);
    ASSERT_EQ(got.textureIdTrack.keys.size(), 1u);
    EXPECT_EQ(got.textureIdTrack.keys[0].value, 4);
}

// Lying counts and sizes: what is read stays within its own record, the records before the damage
// are kept, and the chunks behind MTLS are still found.
TEST(MdxMaterials, DamagedRecordsKeepWhatComesBeforeTheDamage) {
    const LayerDesc plain{.filterMode = 1, .textureId = 7};
    // KMTA claims two keys but its layer holds one: the second would be the next layer's bytes.
    const LayerDesc keyCountLies{.alphaTrack = ScalarTrack{.keys = {{.time = 1, .value = {0.5f}}}, .countOverride = 2}};
    // A KMTA tag with only part of its header inside the layer.
    const LayerDesc headerCut{.tail = {'K', 'M', 'T', 'A', 1, 0, 0, 0, 1, 0}};
    struct Case {
        const char* what;
        std::vector<MaterialDesc> materials;
        size_t materialCount;
        std::vector<size_t> layerCounts;
        bool countsCut;
    };
    const Case cases[] = {
        {"more layers counted than held", {{.layers = {plain}, .layerCountOverride = 5}, {.layers = {plain}}}, 2, {1, 1}, true},
        {"huge layer count", {{.layers = {plain, plain}, .layerCountOverride = 0x7FFFFFFF}}, 1, {2}, true},
        {"negative layer count", {{.layers = {plain}, .layerCountOverride = 0xFFFFFFFF}, {.layers = {plain}}}, 2, {0, 1}, true},
        {"fewer layers counted than held", {{.layers = {plain, plain}, .layerCountOverride = 1}}, 1, {1}, false},
        {"layer size below its fields", {{.layers = {plain, {.sizeOverride = 27}, plain}}}, 1, {1}, false},
        {"layer beyond its material", {{.layers = {plain, {.sizeOverride = 1000}}}, {.layers = {plain}}}, 2, {1, 1}, false},
        {"material size below its header", {{.layers = {plain}}, {.sizeOverride = 19}, {.layers = {plain}}}, 1, {1}, false},
        {"material beyond the chunk", {{.layers = {plain}}, {.layers = {plain}, .sizeOverride = 100000}}, 1, {1}, false},
        {"key count beyond the layer", {{.layers = {keyCountLies, plain}}}, 1, {2}, true},
        {"track header cut by the layer", {{.layers = {headerCut, plain}}}, 1, {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [m, report] = readMdxDocument(MdxBuilder().materials(c.materials).textures({{.path = "t.blp"}}).geosets({tinyGeoset()}).build());
        ASSERT_EQ(m->materials.size(), c.materialCount);
        for (size_t i = 0; i < c.materialCount; ++i) {
            const std::vector<MaterialLayer>& layers = m->materials[i].layers;
            ASSERT_EQ(layers.size(), c.layerCounts[i]) << i;
            if (!layers.empty()) {
                EXPECT_EQ(layers.back().textureId, 7) << i;
            }
        }
        const MaterialLayer& first = m->materials[0].layers.empty() ? MaterialLayer{} : m->materials[0].layers[0];
        EXPECT_LE(first.alphaTrack.keys.size(), 1u);
        EXPECT_EQ(first.alphaTrack.globalSequenceId, -1);
        EXPECT_EQ(report.countsCut, c.countsCut);
        EXPECT_FALSE(report.truncated);
        EXPECT_EQ(m->textures.size(), 1u);
        EXPECT_EQ(m->geosets.size(), 1);
    }
}

TEST(MdxTextures, OnlyWholeRecordsThatTheFileHoldsAreRead) {
    // A remainder after the last whole record is no texture, and TEXS still ends where its size says.
    std::vector<uint8_t> bytes = MdxBuilder().textures({{.path = "a"}, {.path = "b"}}).build();
    std::vector<uint8_t> content(bytes.begin() + 24, bytes.end());
    content.resize(content.size() + 200, 'x');
    const auto [remainder, remainderReport] = readMdxDocument(MdxBuilder().chunk("TEXS", content).geosets({tinyGeoset()}).build());
    ASSERT_EQ(remainder->textures.size(), 2u);
    EXPECT_EQ(remainder->textures[1].path, "b");
    EXPECT_EQ(remainder->geosets.size(), 1u);
    EXPECT_FALSE(remainderReport.countsCut);

    // A file that ends inside the second record keeps the first; the count is cut to the file.
    bytes.resize(bytes.size() - 1);
    const auto [cut, cutReport] = readMdxDocument(bytes);
    ASSERT_EQ(cut->textures.size(), 1u);
    EXPECT_EQ(cut->textures[0].path, "a");
    EXPECT_TRUE(cutReport.countsCut);
    EXPECT_TRUE(cutReport.truncated);
}

// With a chunk size past the file, nothing is allocated for records the file cannot hold.
TEST(MdxMaterials, ChunkSizePastTheFileReadsOnlyWhatTheFileHolds) {
    const auto [m, report] = readMdxDocument(MdxBuilder().materials(unitMaterials()).withSize(0xFFFFFFF0u).build());
    EXPECT_EQ(m->materials.size(), 2u);
    EXPECT_TRUE(report.truncated);
    const auto [t, tReport] = readMdxDocument(MdxBuilder().textures({{.path = "a"}}).withSize(0xFFFFFFF0u).build());
    EXPECT_EQ(t->textures.size(), 1u);
    EXPECT_TRUE(tReport.countsCut);
}

}  // namespace
}  // namespace tess::test
