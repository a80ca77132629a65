// The layouts of versions 900 to 1200: layers that grow by version (their sizes decide), material
// shader names and HD materials, geoset levels of detail, tangents and skin weights.
#include <gtest/gtest.h>

#include "model/mdx_document.h"
#include "model/model_file.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

const ScalarTrack kFade{.interpolation = 1, .keys = {{.time = 0, .value = {1}}, {.time = 500, .value = {0}}}};

LoadReport expectClean(const LoadReport& report) {
    EXPECT_EQ(report.header, HeaderCheck::Valid);
    EXPECT_FALSE(report.truncated);
    EXPECT_FALSE(report.countsCut);
    EXPECT_EQ(report.damageCount, 0u);
    return report;
}

// Each layer is followed by an alpha track and a second material, so a layer read one field too
// long or too short shows in the track and in what follows.
TEST(NewerLayouts, LayersGrowByVersionAndTheirSizesDecide) {
    struct Case {
        const char* what;
        uint32_t version;
        LayerDesc layer;
        int32_t textureId;  // the one the layer draws
        size_t hdSlots;
    };
    const Case cases[] = {
        {"900: emissive gain", 900, {.textureId = 2, .emissiveGain = 1}, 2, 0},
        {"1000: and fresnel", 1000, {.textureId = 2, .emissiveGain = 1, .fresnel = true}, 2, 0},
        {"900 sized as 1000", 900, {.textureId = 2, .emissiveGain = 1, .fresnel = true}, 2, 0},
        {"1000 sized as 900", 1000, {.textureId = 2, .emissiveGain = 1}, 2, 0},
        {"1100: one texture by slot", 1100,
         {.textureId = 0, .emissiveGain = 1, .fresnel = true, .shaderType = 0, .slotTextures = {{3, 0}}}, 3, 0},
        {"1100: HD, six slots", 1100,
         {.emissiveGain = 1, .fresnel = true, .shaderType = 1,
          .slotTextures = {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}},
          .diffuseTextureTrack = IntegerTrack{.interpolation = 0, .keys = {{.time = 0, .value = {10}}}}},
         10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerDesc layer = c.layer;
        layer.alphaTrack = kFade;
        const auto [m, report] =
            readMdxDocument(MdxBuilder().version(c.version).materials({{.layers = {layer}}, {.priorityPlane = 7}}).build());
        expectClean(report);
        ASSERT_EQ(m->materials.size(), 2u);
        ASSERT_EQ(m->materials[0].layers.size(), 1u);
        const MaterialLayer& read = m->materials[0].layers[0];
        EXPECT_EQ(read.textureId, c.textureId);
        EXPECT_EQ(read.alphaTrack.keys.size(), 2u);
        EXPECT_EQ(m->materials[0].hdSlots.size(), c.hdSlots);
        EXPECT_EQ(read.textureIdTrack.keys.size(), c.layer.diffuseTextureTrack ? 1u : 0u);
        EXPECT_EQ(m->materials[1].priorityPlane, 7);
    }
}

// Versions 900 and 1000 name a material's shader; an HD one keeps a layer per slot and draws the
// diffuse. Whether the name is there is decided by where LAYS stands.
TEST(NewerLayouts, HdMaterialsDrawTheirDiffuse) {
    std::vector<LayerDesc> slots;
    for (int32_t k = 0; k < 6; ++k) slots.push_back({.filterMode = k == 0 ? 1u : 0u, .textureId = 20 + k, .emissiveGain = 1, .fresnel = true});
    const auto [m, report] = readMdxDocument(MdxBuilder()
                                                 .version(1000)
                                                 .materials({{.shader = "Shader_HD_DefaultUnit", .layers = slots},
                                                             {.shader = "", .layers = {slots[1], slots[2]}},
                                                             {.layers = {slots[3]}}})
                                                 .build());
    expectClean(report);
    ASSERT_EQ(m->materials.size(), 3u);
    const Material& hd = m->materials[0];
    EXPECT_EQ(hd.shader, "Shader_HD_DefaultUnit");
    ASSERT_EQ(hd.layers.size(), 1u);
    EXPECT_EQ(hd.layers[0].textureId, 20);
    EXPECT_EQ(hd.layers[0].filterMode, 1u);
    ASSERT_EQ(hd.hdSlots.size(), 6u);
    EXPECT_EQ(hd.hdSlots[4].slot, uint32_t(HdSlot::TeamColour));
    EXPECT_EQ(hd.hdSlots[4].textureId, 24);
    EXPECT_EQ(m->materials[1].layers.size(), 2u);  // an unnamed shader: the classic layers
    EXPECT_TRUE(m->materials[1].hdSlots.empty());
    ASSERT_EQ(m->materials[2].layers.size(), 1u);  // no name at all
    EXPECT_EQ(m->materials[2].layers[0].textureId, 23);
}

// Weights 255/0 and 128/127, levels of detail, with and without tangents, and a vertex-group list
// of none beside the skin (as the newer tools write it).
TEST(NewerLayouts, GeosetsKeepLevelsTangentsAndSkins) {
    GeosetDesc skinned{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                       .uvs = {{0.25f, 0.5f}, {1, 0}, {0, 1}},
                       .indices = {0, 1, 2},
                       .matrixGroups = {{0}, {1}},
                       .keepEmpty = {"GNDX"},
                       .lod = 0,
                       .lodName = "Unit_LOD0",
                       .tangents = true,
                       .skin = {{0, 1, 0, 0, 255, 0, 0, 0}, {0, 1, 0, 0, 128, 127, 0, 0}, {1, 0, 0, 0, 255, 0, 0, 0}}};
    GeosetDesc coarse{.vertices = {{5, 5, 5}}, .uvs = {{0, 0}}, .vertexGroups = {0}, .matrixGroups = {{0}}, .lod = 1};
    GeosetDesc everyLevel = coarse;
    everyLevel.lod = -1;
    const std::vector<uint8_t> file = MdxBuilder()
                                          .version(1200)
                                          .model("Unit")
                                          .geosets({skinned, coarse, everyLevel})
                                          .geosetAnimations({{.geosetId = 0}, {.geosetId = 1}, {.geosetId = 2}})
                                          .bones({{.name = "A", .objectId = 0}, {.name = "B", .objectId = 1}})
                                          .build();
    const auto [m, report] = readMdxDocument(file);
    expectClean(report);
    ASSERT_EQ(m->geosets.size(), 3u);
    const Geoset& g = m->geosets[0];
    EXPECT_EQ(g.lodName, "Unit_LOD0");
    EXPECT_TRUE(g.hasTangents);
    EXPECT_FALSE(m->geosets[1].hasTangents);
    ASSERT_EQ(g.skin.size(), 3u);
    EXPECT_EQ(g.skin[1].weights[0], 128);
    EXPECT_EQ(g.skin[1].weights[1], 127);
    EXPECT_EQ(g.skin[2].bones[0], 1);
    EXPECT_FLOAT_EQ(g.bindVertices[0].texCoord[0], 0.25f);
    EXPECT_EQ(m->geosets[1].lod, 1);
    EXPECT_TRUE(m->geosets[1].skin.empty());

    // Level 0 and every level by default; another on request, with the levels the file has.
    const MdxLoad finest = readModelFile(file);
    EXPECT_EQ(finest.report.levelsOfDetail, (std::vector<int32_t>{-1, 0, 1}));
    ASSERT_EQ(finest.document->geosets.size(), 2u);
    EXPECT_EQ(finest.document->geosets[1].lod, -1);
    // The geoset animations follow their geosets; that of the geoset left out names none.
    ASSERT_EQ(finest.document->geosetAnimations.size(), 3u);
    EXPECT_EQ(finest.document->geosetAnimations[0].geosetId, 0);
    EXPECT_EQ(finest.document->geosetAnimations[1].geosetId, -1);
    EXPECT_EQ(finest.document->geosetAnimations[2].geosetId, 1);
    const MdxLoad other = readModelFile(file, {.levelOfDetail = 1});
    ASSERT_EQ(other.document->geosets.size(), 2u);
    EXPECT_EQ(other.document->geosets[0].lod, 1);
}

// What the newer chunks can get wrong is reported, and nothing is read outside the arrays.
TEST(NewerLayouts, SkinDamageIsReported) {
    const GeosetDesc base{.vertices = {{0, 0, 0}, {1, 0, 0}}, .matrixGroups = {{0}}, .keepEmpty = {"GNDX"}, .lod = 0};
    struct Case {
        const char* what;
        std::vector<std::array<uint8_t, 8>> skin;
        std::optional<uint32_t> bytes;
        std::string damage;
    };
    const Case cases[] = {
        {"a bone no node carries", {{0, 0, 0, 0, 255, 0, 0, 0}, {255, 0, 0, 0, 200, 55, 0, 0}}, {}, "the first is bone 255"},
        {"unused bones are no damage", {{255, 0, 9, 0, 0, 255, 0, 0}, {0, 255, 0, 0, 255, 0, 0, 0}}, {}, ""},
        {"one vertex short", {{0, 0, 0, 0, 255, 0, 0, 0}}, {}, "SKIN holds 8 bytes for 2 vertices"},
        {"a count past the record", {{0, 0, 0, 0, 255, 0, 0, 0}, {0, 0, 0, 0, 255, 0, 0, 0}}, 4000, "SKIN holds 4000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeosetDesc g = base;
        g.skin = c.skin;
        g.skinBytesOverride = c.bytes;
        const auto [m, report] =
            readMdxDocument(MdxBuilder().version(1000).geosets({g}).bones({{.name = "Root", .objectId = 0}}).build());
        ASSERT_EQ(m->geosets.size(), 1u);
        EXPECT_EQ(m->geosets[0].skin.size(), 2u);
        if (c.damage.empty()) {
            EXPECT_EQ(report.damageCount, 0u);
            continue;
        }
        ASSERT_GE(report.damageCount, 1u);
        EXPECT_NE(report.damage[0].what.find(c.damage), std::string::npos) << report.damage[0].what;
    }
}

}  // namespace
}  // namespace tess::test
