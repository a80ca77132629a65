// The bundled sample: what it holds, and that every prefix of it loads safely.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "anim/animation_state.h"
#include "io/file_io.h"
#include "model/mdx_document.h"
#include "tests/model/list_rows.h"

namespace tess::test {
namespace {

std::vector<uint8_t> sampleBytes() {
    auto bytes = readWholeFile(TESS_SOURCE_DIR "/examples/windmill.mdx");
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// What every consumer relies on, whatever the file held.
void expectConsistent(const std::shared_ptr<const MdxDocument>& m) {
    for (const Geoset& g : m->geosets) ASSERT_LE(g.name.size(), 99u);
    // Posing works on a copy of every geoset's vertices, and keeps one cursor set per node it walks.
    const AnimationState state(m);
    ASSERT_EQ(state.vertices.size(), m->geosets.size());
    for (size_t g = 0; g < m->geosets.size(); ++g)
        ASSERT_EQ(state.vertices[g].size(), m->geosets[g].bindVertices.size());
    ASSERT_EQ(state.cursors.size(), state.nodes().size());
}

TEST(SampleModel, HoldsAWindmill) {
    const auto [m, report] = readMdxDocument(sampleBytes());
    expectConsistent(m);
    EXPECT_EQ(report.header, HeaderCheck::Valid);
    EXPECT_FALSE(report.truncated);
    EXPECT_FALSE(report.countsCut);
    EXPECT_EQ(m->modelName, "Windmill");
    const ListRows rows = listRows(*m);
    EXPECT_EQ(rows.animations, (std::vector<std::string>{"Stand", "Spin Fast", "Death"}));
    EXPECT_EQ(rows.geosets,
              (std::vector<std::string>{"Windmill  0", "Windmill  1", "Windmill  2", "Windmill  3", "Windmill  4"}));
    ASSERT_EQ(m->nodes.size(), 6u);
    EXPECT_EQ(m->geosetAnimations.size(), 1u);
    // The Sails bone hangs below the helper; pivots came by object id.
    EXPECT_EQ(m->nodes[1].objectId, 2);
    EXPECT_EQ(m->nodes[1].parentId, 1);
    EXPECT_EQ(m->nodes[5].objectId, 1);
    EXPECT_EQ(m->nodes[1].pivot[2], 85.0f);
    // Every track has a key at the start of each sequence it takes part in.
    for (const ModelNode& n : m->nodes) {
        for (const QuaternionKey& k : n.rotationKeys) EXPECT_GE(k.time, 0);
        if (!n.rotationKeys.empty()) {
            EXPECT_TRUE(n.rotationKeys[0].time == 0 || n.rotationKeys[0].time == 5000);
        }
    }
}

// The skin everywhere, on the banner the team colour beneath the blended skin, and on the sails the
// skin alpha-tested.
TEST(SampleModel, KeepsItsTexturesAndMaterials) {
    auto m = readMdxDocument(sampleBytes()).document;
    ASSERT_EQ(m->textures.size(), 2u);
    EXPECT_EQ(m->textures[0].replaceableId, 0u);
    EXPECT_EQ(m->textures[0].path, "Textures\\Windmill.blp");
    EXPECT_EQ(m->textures[1].replaceableId, 1u);
    EXPECT_EQ(m->textures[1].path, "");

    struct Layer {
        uint32_t filterMode, shadingFlags;
        int32_t textureId;
    };
    const std::vector<std::vector<Layer>> expected = {{{0, 0x10, 0}}, {{0, 0x10, 1}, {2, 0x10, 0}}, {{1, 0x10, 0}}};
    ASSERT_EQ(m->materials.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(m->materials[i].layers.size(), expected[i].size()) << "material " << i;
        for (size_t k = 0; k < expected[i].size(); ++k) {
            const MaterialLayer& l = m->materials[i].layers[k];
            EXPECT_EQ(l.filterMode, expected[i][k].filterMode) << i << "." << k;
            EXPECT_EQ(l.shadingFlags, expected[i][k].shadingFlags) << i << "." << k;
            EXPECT_EQ(l.textureId, expected[i][k].textureId) << i << "." << k;
        }
    }
    ASSERT_EQ(m->geosets.size(), 5u);
    for (size_t g = 0; g < m->geosets.size(); ++g) EXPECT_EQ(m->geosets[g].materialId, g == 4 ? 1u : g == 3 ? 2u : 0u) << g;
}

// Every prefix of the sample, from empty to one byte short, must load without reading outside
// the image (the suite also runs under AddressSanitizer) and leave a consistent model; what a
// prefix holds never exceeds what the whole file holds.
TEST(SampleModel, EveryPrefixLoadsSafely) {
    const std::vector<uint8_t> bytes = sampleBytes();
    ASSERT_GT(bytes.size(), 1000u);
    const auto whole = readMdxDocument(bytes).document;
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly that length, so that a read past its end is caught.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const auto m = readMdxDocument(prefix).document;
        SCOPED_TRACE(length);
        ASSERT_NE(m, nullptr);
        ASSERT_NO_FATAL_FAILURE(expectConsistent(m));
        ASSERT_LE(m->geosets.size(), whole->geosets.size());
        ASSERT_LE(m->nodes.size(), whole->nodes.size());
        ASSERT_LE(m->sequences.size(), whole->sequences.size());
        ASSERT_LE(m->textures.size(), whole->textures.size());
        ASSERT_LE(m->materials.size(), whole->materials.size());
        for (size_t g = 0; g < m->geosets.size(); ++g)
            ASSERT_LE(m->geosets[g].bindVertices.size(), whole->geosets[g].bindVertices.size());
    }
}

}  // namespace
}  // namespace tess::test
