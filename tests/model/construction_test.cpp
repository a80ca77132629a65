// The constructor's order of steps: device, preview buffers, file, readers; and the teardown.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/list_box.h"
#include "app/model_lists.h"
#include "preview/headless_device.h"
#include "preview/preview_model.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

// Three vertices and three indices fit the initial preview buffers, so loading this model makes no
// buffer beyond the first two. The names "Box" and "Stand" come back in the list rows checked
// below.
std::vector<uint8_t> smallModel() {
    return MdxBuilder()
        .model("Box")
        .sequences({{.name = "Stand", .end = 100}})
        .geosets({{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .indices = {0, 1, 2}}})
        .bones({{.objectId = 0}})
        .build();
}

// Put into the lists before a fill, so that a list left alone can be told from one that was
// cleared.
const std::vector<std::string> kLeftoverRows = {"leftover"};

// A preview model made from bytes on a headless device, which records the calls it receives.
struct LoadedModel {
    // Declared before the model, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the device outlives the model.
    HeadlessDevice device;
    MdxModel model;
    explicit LoadedModel(const std::vector<uint8_t>& bytes) : model(&device, std::span<const uint8_t>(bytes)) {}
};

// Returns the path of a new file holding the bytes; the caller removes it. The checks are EXPECT
// because gtest's ASSERT macros need a function returning void.
std::string writeTemporaryFile(const std::vector<uint8_t>& bytes) {
    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/tess-model-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

TEST(MdxConstruction, PreviewBuffersAreMadeBeforeTheFileIsRead) {
    const LoadedModel m(smallModel());
    // The index buffer is asked for first. The sizes are in bytes: 2400 indices of 2 bytes make
    // 4800, and 800 vertices of 36 bytes make 28800. The capacities checked below count elements
    // instead.
    const std::vector<std::string> expected = {"createIndexBuffer 4800", "createVertexBuffer 28800"};
    EXPECT_EQ(m.device.calls, expected);
    ASSERT_NE(m.model.indexBuffer, nullptr);
    ASSERT_NE(m.model.vertexBuffer, nullptr);
    EXPECT_EQ(m.model.indexBuffer->length(), 4800u);
    EXPECT_EQ(m.model.vertexBuffer->length(), 28800u);
    EXPECT_EQ(m.model.indexBufferCapacity, 2400u);
    EXPECT_EQ(m.model.vertexBufferCapacity, 800u);
    EXPECT_EQ(m.model.device, &m.device);
    EXPECT_EQ(m.model.status(), LoadStatus::Loaded);
}

// The reader runs on whatever the file holds: a foreign or damaged header still counts as loaded,
// and the load report tells what was found.
TEST(MdxConstruction, ForeignOrDamagedBytesStillLoad) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HeaderCheck header;
    };
    // The last row has the right four magic bytes and is still NotMdx, so the magic alone does not
    // make a valid header.
    const Case cases[] = {
        {"valid", smallModel(), HeaderCheck::Valid},
        {"version 1300", MdxBuilder().version(1300).model("Box").build(), HeaderCheck::UnsupportedVersion},
        {"wrong magic", MdxBuilder().magic("MDLZ").model("Box").build(), HeaderCheck::NotMdx},
        {"empty file", {}, HeaderCheck::NotMdx},
        {"magic only", {'M', 'D', 'L', 'X'}, HeaderCheck::NotMdx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadedModel m(c.bytes);
        // The status tells whether the bytes were read, not whether they made sense; a caller that
        // cares about the format has to look at the report's header field.
        EXPECT_EQ(m.model.status(), LoadStatus::Loaded);
        EXPECT_EQ(m.model.loadReport().header, c.header);
        EXPECT_EQ(m.model.loadReport().fileSize, c.bytes.size());
    }
}

TEST(MdxConstruction, WithoutADeviceNothingIsOpenedOrFilled) {
    StringListBox geosets, animations;
    geosets.rows = animations.rows = kLeftoverRows;
    // The path does not exist, so NoDevice instead of OpenFailed shows that the missing device is
    // noticed before the file is tried.
    MdxModel model(nullptr, std::string("/nonexistent/model.mdx"));
    fillModelLists(model.document(), geosets, animations);
    EXPECT_EQ(model.status(), LoadStatus::NoDevice);
    EXPECT_EQ(model.vertexBuffer, nullptr);
    EXPECT_EQ(model.indexBuffer, nullptr);
    EXPECT_TRUE(model.document().geosets.empty());
    EXPECT_TRUE(model.document().sequences.empty());
    EXPECT_TRUE(model.document().nodes.empty());
    EXPECT_EQ(geosets.rows, kLeftoverRows);
    EXPECT_EQ(animations.rows, kLeftoverRows);

    // These bytes would give one geoset if they were read, so the empty document shows that the
    // reader did not run.
    std::vector<uint8_t> bytes = smallModel();
    MdxModel fromBytes(nullptr, std::span<const uint8_t>(bytes));
    fillModelLists(fromBytes.document(), geosets, animations);
    EXPECT_EQ(fromBytes.status(), LoadStatus::NoDevice);
    EXPECT_TRUE(fromBytes.document().geosets.empty());
    EXPECT_EQ(animations.rows, kLeftoverRows);
}

// Either buffer failing stops construction before the file is opened: a path that does not
// exist then reports the buffers, not the file.
TEST(MdxConstruction, BufferFailureStopsBeforeTheFile) {
    // One pass fails the index buffer and the other the vertex buffer, never both.
    for (bool failVertex : {false, true}) {
        HeadlessDevice device;
        device.failVertexBufferCreation = failVertex;
        device.failIndexBufferCreation = !failVertex;
        MdxModel model(&device, std::string("/nonexistent/model.mdx"));
        EXPECT_EQ(model.status(), LoadStatus::BufferCreationFailed) << failVertex;
        // The index buffer is requested first, so its failure must not keep the vertex buffer from
        // being requested. Refused requests are recorded as well.
        EXPECT_EQ(device.calls.size(), 2u) << "both buffers are asked for";
        EXPECT_TRUE(model.document().geosets.empty());
        EXPECT_TRUE(model.document().nodes.empty());
    }
}

TEST(MdxConstruction, FileThatCannotBeOpenedIsReportedNotFatal) {
    HeadlessDevice device;
    // The second path exists but is a directory, which has to end in the same status as a missing
    // file.
    for (const char* path : {"/nonexistent/model.mdx", "/tmp"}) {
        MdxModel model(&device, std::string(path));
        EXPECT_EQ(model.status(), LoadStatus::OpenFailed) << path;
        EXPECT_TRUE(model.document().geosets.empty());
        // The buffers stay with the model; its teardown releases them.
        EXPECT_NE(model.vertexBuffer, nullptr);
    }
}

TEST(MdxConstruction, FileOnDiskLoadsLikeTheSameBytesInMemory) {
    std::vector<uint8_t> bytes = smallModel();
    std::string path = writeTemporaryFile(bytes);
    HeadlessDevice device;
    MdxModel model(&device, path);
    // Removed as soon as the model is built, so the checks below work on what was loaded into
    // memory.
    std::remove(path.c_str());
    StringListBox geosets, animations;
    fillModelLists(model.document(), geosets, animations);
    EXPECT_EQ(model.status(), LoadStatus::Loaded);
    EXPECT_EQ(model.loadReport().fileSize, bytes.size());
    EXPECT_EQ(model.document().modelName, "Box");
    EXPECT_EQ(model.document().geosets.size(), 1u);
    EXPECT_EQ(model.document().nodes.size(), 1u);
    EXPECT_EQ(animations.rows, (std::vector<std::string>{"Stand"}));
    // The geoset's index takes three columns after the model name, hence two blanks before the 0.
    EXPECT_EQ(geosets.rows, (std::vector<std::string>{"Box  0"}));
}

// Only the counts matter here: no grid is laid out, and the indices are all zero.
GeosetDesc gridGeoset(int vertices, int indices) {
    GeosetDesc g;
    g.vertices.resize(static_cast<size_t>(vertices));
    g.indices.resize(static_cast<size_t>(indices));
    return g;
}

// The preview draws a whole geoset from offset 0 of both buffers, so they grow to the largest.
TEST(MdxConstruction, PreviewBuffersGrowToTheLargestGeoset) {
    struct Case {
        int vertices, indices;
        uint32_t vertexCapacity, indexCapacity;
        std::vector<std::string> calls;
    };
    // A geoset of exactly the initial size needs no new buffer. One vertex more asks for 801 * 36
    // = 28836 bytes and leaves the index buffer alone; 2403 indices ask for 2403 * 2 = 4806 bytes
    // and leave the vertex buffer alone. When both grow, the index buffer again comes first.
    const Case cases[] = {
        {800, 2400, 800, 2400, {}},
        {801, 30, 801, 2400, {"createVertexBuffer 28836"}},
        {10, 2403, 800, 2403, {"createIndexBuffer 4806"}},
        {33742, 68376, 33742, 68376, {"createIndexBuffer 136752", "createVertexBuffer 1214712"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        // The small geoset comes first, so looking at the first geoset alone would miss the growth
        // needed.
        const LoadedModel m(MdxBuilder().geosets({gridGeoset(3, 3), gridGeoset(c.vertices, c.indices)}).build());
        // Skips the two initial creations, leaving the calls made for growth.
        std::vector<std::string> calls(m.device.calls.begin() + 2, m.device.calls.end());
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(m.model.vertexBufferCapacity, c.vertexCapacity);
        EXPECT_EQ(m.model.indexBufferCapacity, c.indexCapacity);
        EXPECT_EQ(m.model.vertexBuffer->length(), c.vertexCapacity * 36);
        EXPECT_EQ(m.model.indexBuffer->length(), c.indexCapacity * 2);
        EXPECT_EQ(m.model.status(), LoadStatus::Loaded);
    }
}

// A device that refuses buffers above the initial sizes.
class SmallBufferDevice : public HeadlessDevice {
public:
    // The initial request of exactly 28800 bytes passes; the 1000 vertices used below need 36000
    // and are refused.
    std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t usage, uint32_t format, Pool pool) override {
        if (length > 28800) return nullptr;
        return HeadlessDevice::createVertexBuffer(length, usage, format, pool);
    }
};

TEST(MdxConstruction, FailureToGrowIsReportedAndKeepsTheOldBuffer) {
    SmallBufferDevice device;
    std::vector<uint8_t> bytes = MdxBuilder().geosets({gridGeoset(1000, 3)}).build();
    MdxModel model(&device, std::span<const uint8_t>(bytes));
    // The same status as when the first buffers fail, but here the document is filled, so this
    // status does not imply an empty document.
    EXPECT_EQ(model.status(), LoadStatus::BufferCreationFailed);
    ASSERT_NE(model.vertexBuffer, nullptr);
    // Capacity and buffer have to stay in step: 800 * 36 is still 28800. A capacity raised before
    // the new buffer exists would promise room that is not there.
    EXPECT_EQ(model.vertexBufferCapacity, 800u);
    EXPECT_EQ(model.vertexBuffer->length(), 28800u);
    EXPECT_EQ(model.document().geosets.size(), 1u) << "the data read stays";
}

// Buffers that note when they are released.
class ReleaseLoggingDevice : public HeadlessDevice {
public:
    // Has to be set before a model is built on the device, since each buffer copies the pointer
    // when it is created and writes through it when destroyed.
    std::vector<std::string>* log = nullptr;

    struct VertexBuffer : IVertexBuffer {
        std::vector<std::string>* log;
        uint32_t size;
        VertexBuffer(std::vector<std::string>* l, uint32_t s) : log(l), size(s) {}
        ~VertexBuffer() override { log->push_back("release vertex"); }
        // Locking fails, so nothing can be written into these buffers; they serve to show lifetime
        // and length.
        HRESULT lock(uint32_t, uint32_t, void**, uint32_t) override { return E_FAIL; }
        HRESULT unlock() override { return E_FAIL; }
        uint32_t length() const override { return size; }
    };
    struct IndexBuffer : IIndexBuffer {
        std::vector<std::string>* log;
        uint32_t size;
        IndexBuffer(std::vector<std::string>* l, uint32_t s) : log(l), size(s) {}
        ~IndexBuffer() override { log->push_back("release index"); }
        HRESULT lock(uint32_t, uint32_t, void**, uint32_t) override { return E_FAIL; }
        HRESULT unlock() override { return E_FAIL; }
        uint32_t length() const override { return size; }
    };
    std::unique_ptr<IVertexBuffer> createVertexBuffer(uint32_t length, uint32_t, uint32_t, Pool) override {
        return std::make_unique<VertexBuffer>(log, length);
    }
    std::unique_ptr<IIndexBuffer> createIndexBuffer(uint32_t length, uint32_t, IndexFormat, Pool) override {
        return std::make_unique<IndexBuffer>(log, length);
    }
};

TEST(MdxConstruction, TeardownReleasesTheVertexBufferFirst) {
    // Declared outside the block that holds the model, so the log is still there when the buffers'
    // destructors write to it.
    std::vector<std::string> log;
    ReleaseLoggingDevice device;
    device.log = &log;
    std::vector<uint8_t> bytes = smallModel();
    {
        MdxModel model(&device, std::span<const uint8_t>(bytes));
        EXPECT_EQ(model.document().geosets.size(), 1u);
    }
    // The reverse of the order of creation. One entry for each buffer also shows that neither was
    // replaced while loading.
    EXPECT_EQ(log, (std::vector<std::string>{"release vertex", "release index"}));
}

}  // namespace
}  // namespace tess::test
