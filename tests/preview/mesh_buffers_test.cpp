// drawPreview on the recording device: what is copied where, and what is drawn with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "preview/headless_device.h"
#include "tests/preview/preview_fixtures.h"

namespace tess {
namespace {

using test::GeosetDesc;

// Geoset 0: one triangle whose first vertex is (1, 2, 3) with normal (0, 1, 0), and a stray fourth
// index (4 / 3 = 1 triangle). Geoset 1: a square of 4 vertices and 6 indices.
std::vector<uint8_t> twoGeosets() {
    GeosetDesc triangle;
    triangle.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    triangle.normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    triangle.uvs = {{0.25f, 0.75f}, {1, 0}, {0, 1}};
    triangle.indices = {0, 1, 2, 1};
    triangle.vertexGroups = {0, 0, 0};
    triangle.matrixGroups = {{0}};
    return test::modelBytes({triangle, test::square(0, 0, 0, 5)});
}

struct Fixture {
    HeadlessDevice device;
    std::unique_ptr<MdxModel> model;
    explicit Fixture(const std::vector<uint8_t>& bytes) : model(test::loadModel(&device, bytes)) {
        model->animation.selectSequence(0);
        device.clearRecord();
    }
    std::vector<std::string> bufferCalls() const {
        std::vector<std::string> out;
        for (const auto& c : device.calls)
            if (c.starts_with("lock") || c.starts_with("unlock") || c.starts_with("draw")) out.push_back(c);
        return out;
    }
};

TEST(DrawPreview, CopiesEachSelectedGeosetToTheStartOfBothBuffersAndDrawsIt) {
    Fixture f(twoGeosets());
    const uint8_t selected[] = {1, 1};
    EXPECT_EQ(f.model->drawPreview(500, selected, 1), DrawResult::Drawn);

    // Index buffer locked before the vertex buffer, unlocked after it; both from offset 0.
    const std::vector<std::string> expected = {
        "lock index 0 8",  "lock vertex 0 108", "unlock vertex", "unlock index", "draw 3 1",
        "lock index 0 12", "lock vertex 0 144", "unlock vertex", "unlock index", "draw 4 2",
    };
    EXPECT_EQ(f.bufferCalls(), expected);

    ASSERT_EQ(f.device.draws.size(), 2u);
    for (const RecordedDraw& d : f.device.draws) {
        EXPECT_EQ(d.type, PrimitiveType::TriangleList);
        EXPECT_EQ(d.baseVertex, 0);
        EXPECT_EQ(d.minIndex, 0u);
        EXPECT_EQ(d.startIndex, 0u);
        EXPECT_EQ(d.fvf, 0x152u);
        EXPECT_EQ(d.streamOffset, 0u);
        EXPECT_EQ(d.stride, 36u);
        EXPECT_EQ(d.vertexBuffer, f.model->vertexBuffer.get());
        EXPECT_EQ(d.indexBuffer, f.model->indexBuffer.get());
        EXPECT_TRUE(d.dataInRange);
        EXPECT_EQ(d.material.diffuse.r, 1.0f);
        EXPECT_EQ(d.material.diffuse.a, 0.0f);
        EXPECT_EQ(d.material.ambient.g, 1.0f);
        EXPECT_EQ(d.material.ambient.a, 0.0f);
        EXPECT_EQ(d.material.specular.r, 0.0f);
        EXPECT_EQ(d.material.emissive.r, 0.0f);
        EXPECT_EQ(d.material.power, 200.0f);
    }
    EXPECT_EQ(f.device.draws[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(f.device.draws[1].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // y and ny are negated; colour and texture coordinates pass through.
    const PreviewVertex v = test::previewVertexAt(f.device.draws[0].vertexBytes, 0);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, -1.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.75f);
    // The staging copy holds the geoset drawn last.
    EXPECT_EQ(f.model->previewVertices.size(), 4u);
}

TEST(DrawPreview, OnlyGeosetsWhoseSelectionByteIsOneAreTouched) {
    struct Case {
        std::vector<uint8_t> selection;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {{0, 1}, {"draw 4 2"}},
        {{1, 0}, {"draw 3 1"}},
        {{2, 1}, {"draw 4 2"}},  // only exactly 1 selects
        {{0, 0}, {}},
        {{1}, {"draw 3 1"}},  // a selection shorter than the geoset list selects nothing beyond it
        {{}, {}},
    };
    for (const Case& c : cases) {
        Fixture f(twoGeosets());
        f.model->drawPreview(0, c.selection, 1);
        std::vector<std::string> draws;
        for (const auto& call : f.bufferCalls())
            if (call.starts_with("draw")) draws.push_back(call);
        EXPECT_EQ(draws, c.draws) << "selection size " << c.selection.size();
        // Each drawn geoset costs exactly two locks; a skipped one none.
        EXPECT_EQ(f.bufferCalls().size(), draws.size() * 5);
    }
}

TEST(DrawPreview, PosesTheModelAndPassesTheVisibilityFlagEvenWhenNothingIsDrawn) {
    // Alpha 0 on the bone's geoset animation: visible only while the visibility animation is off.
    const auto bytes = test::modelBytes({test::square(0, 0, 0, 5)}, 0.0f);
    {
        Fixture f(bytes);
        const uint8_t none[] = {0};
        f.model->drawPreview(700, none, 1);
        EXPECT_TRUE(f.device.draws.empty());
        EXPECT_EQ(f.model->animation.animationTime, 700);
        EXPECT_EQ(f.model->animation.vertices[0][0].color, 0x00FFFFFFu);
    }
    for (uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{7}}) {
        Fixture f(bytes);
        const uint8_t all[] = {1};
        f.model->drawPreview(100, all, flag);
        EXPECT_EQ(f.model->animation.visibilityAnimationEnabled, flag ? 1 : 0);
        ASSERT_EQ(f.device.draws.size(), 1u);
        EXPECT_EQ(test::previewVertexAt(f.device.draws[0].vertexBytes, 0).diffuse, flag ? 0x00FFFFFFu : 0xFFFFFFFFu);
    }
}

TEST(DrawPreview, GeosetsLargerThanTheFixedCapacityAreDrawnWhole) {
    // 900 vertices and 2700 indices: beyond 800 and 2400.
    GeosetDesc big;
    for (int i = 0; i < 900; ++i) {
        big.vertices.push_back({float(i), float(i % 7), 0});
        big.vertexGroups.push_back(0);
        big.indices.push_back(uint16_t(i));
        big.indices.push_back(uint16_t((i + 1) % 900));
        big.indices.push_back(uint16_t((i + 2) % 900));
    }
    big.matrixGroups = {{0}};
    Fixture f(test::modelBytes({big}));
    const uint8_t all[] = {1};
    f.model->drawPreview(0, all, 1);
    ASSERT_EQ(f.device.draws.size(), 1u);
    const RecordedDraw& d = f.device.draws[0];
    EXPECT_EQ(d.numVertices, 900u);
    EXPECT_EQ(d.primitiveCount, 900u);
    EXPECT_TRUE(d.dataInRange);
    EXPECT_EQ(test::previewVertexAt(d.vertexBytes, 899).x, 899.0f);
    EXPECT_EQ(d.indices.back(), 1u);
}

TEST(DrawPreview, AGeosetThatDoesNotFitTheBuffersIsSkippedNotOverflowed) {
    Fixture f(twoGeosets());
    // Buffers as if growing them had failed: room for 3 vertices and 6 indices.
    f.model->vertexBuffer = f.device.createVertexBuffer(3 * 36, 0, 0x152, Pool::Default);
    f.model->indexBuffer = f.device.createIndexBuffer(6 * 2, 0, IndexFormat::Index16, Pool::Managed);
    f.model->vertexBufferCapacity = 800;  // what the model believes does not matter
    f.model->indexBufferCapacity = 2400;
    f.device.clearRecord();
    const uint8_t all[] = {1, 1};
    f.model->drawPreview(0, all, 1);
    ASSERT_EQ(f.device.draws.size(), 1u);
    EXPECT_EQ(f.device.draws[0].numVertices, 3u);
}

// The texts the program shows for these are the render loop's (tests/app/render_loop_test.cpp).
TEST(DrawPreview, LockAndUnlockFailuresEndTheFrame) {
    struct Case {
        bool failLock, failUnlock;
        DrawResult result;
    };
    for (const Case& c : {Case{true, false, DrawResult::LockFailed}, Case{false, true, DrawResult::UnlockFailed}}) {
        Fixture f(twoGeosets());
        f.device.failLock = c.failLock;
        f.device.failUnlock = c.failUnlock;
        const uint8_t all[] = {1, 1};
        // One failure, and the frame is abandoned: nothing is drawn from a half-written buffer.
        EXPECT_EQ(f.model->drawPreview(0, all, 1), c.result);
        EXPECT_TRUE(f.device.draws.empty());
    }
}

}  // namespace
}  // namespace tess
