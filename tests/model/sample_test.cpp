// The bundled sample: what it holds, and that every prefix of it loads safely.
#include <gtest/gtest.h>

#include "io/file_io.h"
#include "tests/model/load_model.h"

namespace tess::test {
namespace {

std::vector<uint8_t> sampleBytes() {
    auto bytes = readWholeFile(TESS_SOURCE_DIR "/examples/windmill.mdx");
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// What every consumer relies on, whatever the file held.
void expectConsistent(const MdxModel& m) {
    ASSERT_EQ(m.geosets.size(), static_cast<size_t>(m.geosetCount));
    ASSERT_EQ(m.sequences.size(), static_cast<size_t>(m.sequenceCount));
    ASSERT_EQ(m.geosetAnimations.size(), static_cast<size_t>(m.geosetAnimationCount));
    ASSERT_GE(m.nodes.size(), static_cast<size_t>(std::max(m.nodeCount, kNodeCapacity)));
    for (const Geoset& g : m.geosets) {
        ASSERT_EQ(g.vertices.size(), static_cast<size_t>(g.vertexCount));
        ASSERT_EQ(g.bindVertices.size(), static_cast<size_t>(g.vertexCount));
        ASSERT_EQ(g.indices.size(), static_cast<size_t>(g.indexCount));
        ASSERT_EQ(g.matrixGroups.size(), static_cast<size_t>(g.matrixGroupCount));
        for (const MatrixGroup& group : g.matrixGroups) ASSERT_EQ(group.objectIds.size(), static_cast<size_t>(group.nodeCount));
        ASSERT_LE(g.name.size(), 99u);
    }
    for (const ModelNode& n : m.nodes) {
        ASSERT_EQ(n.translationKeys.size(), static_cast<size_t>(n.translationKeyCount));
        ASSERT_EQ(n.rotationKeys.size(), static_cast<size_t>(n.rotationKeyCount));
        ASSERT_EQ(n.scalingKeys.size(), static_cast<size_t>(n.scalingKeyCount));
    }
    for (const GeosetAnimation& a : m.geosetAnimations) ASSERT_EQ(a.alphaKeys.size(), static_cast<size_t>(a.alphaKeyCount));
}

TEST(SampleModel, HoldsAWindmill) {
    auto m = loadModel(sampleBytes());
    expectConsistent(*m);
    EXPECT_EQ(m->loadReport().header, HeaderCheck::Valid);
    EXPECT_FALSE(m->loadReport().truncated);
    EXPECT_FALSE(m->loadReport().countsCut);
    EXPECT_EQ(m->modelName, "Windmill");
    EXPECT_EQ(m.animationRows(), (std::vector<std::string>{"Stand", "Spin Fast", "Death"}));
    EXPECT_EQ(m.geosetRows(), (std::vector<std::string>{"Windmill  0", "Windmill  1", "Windmill  2", "Windmill  3", "Windmill  4"}));
    EXPECT_EQ(m->nodeCount, 6);
    EXPECT_EQ(m->geosetAnimationCount, 1);
    // The Sails bone hangs below the helper; pivots came by object id.
    EXPECT_EQ(m->nodes[1].objectId, 2);
    EXPECT_EQ(m->nodes[1].parentId, 1);
    EXPECT_EQ(m->nodes[5].objectId, 1);
    EXPECT_EQ(m->nodes[1].pivot[2], 85.0f);
    // Every track has a key at the start of each sequence it takes part in.
    for (int i = 0; i < m->nodeCount; ++i) {
        const ModelNode& n = m->nodes[static_cast<size_t>(i)];
        for (const QuaternionKey& k : n.rotationKeys) EXPECT_GE(k.time, 0);
        if (n.rotationKeyCount > 0) {
            EXPECT_TRUE(n.rotationKeys[0].time == 0 || n.rotationKeys[0].time == 5000);
        }
    }
}

TEST(SampleModel, KeepsItsTextureAndMaterial) {
    auto m = loadModel(sampleBytes());
    ASSERT_EQ(m->textures.size(), 1u);
    EXPECT_EQ(m->textures[0].path, "windmill.bmp");
    ASSERT_EQ(m->materials.size(), 1u);
    ASSERT_EQ(m->materials[0].layers.size(), 1u);
    EXPECT_EQ(m->materials[0].layers[0].filterMode, 1u);
    EXPECT_EQ(m->materials[0].layers[0].shadingFlags, 0x10u);
    EXPECT_EQ(m->materials[0].layers[0].textureId, 0);
}

// Every prefix of the sample, from empty to one byte short, must load without reading outside
// the image (the suite also runs under AddressSanitizer) and leave a consistent model; what a
// prefix holds never exceeds what the whole file holds.
TEST(SampleModel, EveryPrefixLoadsSafely) {
    const std::vector<uint8_t> bytes = sampleBytes();
    ASSERT_GT(bytes.size(), 1000u);
    auto whole = loadModel(bytes);
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        auto m = loadModel(prefix);
        SCOPED_TRACE(length);
        ASSERT_EQ(m->loadReport().status, LoadStatus::Loaded);
        ASSERT_NO_FATAL_FAILURE(expectConsistent(*m));
        ASSERT_LE(m->geosetCount, whole->geosetCount);
        ASSERT_LE(m->nodeCount, whole->nodeCount);
        ASSERT_LE(m->sequenceCount, whole->sequenceCount);
        ASSERT_LE(m->textures.size(), whole->textures.size());
        ASSERT_LE(m->materials.size(), whole->materials.size());
        for (int g = 0; g < m->geosetCount; ++g)
            ASSERT_LE(m->geosets[static_cast<size_t>(g)].vertexCount, whole->geosets[static_cast<size_t>(g)].vertexCount);
    }
}

}  // namespace
}  // namespace tess::test
