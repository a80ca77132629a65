/*
 * Tests the MD3 writer on small models built in memory, then the export to disk around it.
 * triangle and boxFile describe a model, LoadedModel reads it and holds its animation state, and
 * writeMd3 runs the writer into a memory sink while recording the times it poses. The tests then
 * read counts and offsets straight from the bytes at fixed positions: a 108-byte header, 56 bytes
 * per frame, then the surfaces. The Md3Files tests work in a temporary directory of their own and
 * also check which files remain after success, refusal or failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "md3/export.h"
#include "md3_test_util.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// The 0.99 and -0.99 defaults lie off the 1/64 grid, so truncation and rounding give different
// stored values. The per-vertex arrays are sized from the vertices, which keeps them consistent
// for any geometry passed in, and all vertices belong to the single group bound to bone 0.
GeosetDesc triangle(std::vector<Vec3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0.99f, -0.99f}},
                    std::vector<uint16_t> indices = {0, 1, 2}) {
    GeosetDesc g;
    g.vertices = std::move(vertices);
    g.uvs.assign(g.vertices.size(), Vec2{0.25f, 0.75f});
    g.indices = std::move(indices);
    g.vertexGroups.assign(g.vertices.size(), 0);
    g.matrixGroups = {{0}};
    return g;
}

// A model with one triangle bound to one bone whose translation is constant (1, 0, 0).
std::vector<uint8_t> boxFile(std::vector<SequenceDesc> sequences = {{.name = "Stand", .start = 0, .end = 1000}},
                             std::vector<GeosetDesc> geosets = {triangle()}) {
    MdxBuilder b;
    b.model("Box");
    if (!sequences.empty()) b.sequences(sequences);
    b.geosets(geosets);
    NodeDesc bone{.name = "Root", .objectId = 0};
    // The single key sits at the start of the first sequence, so the offset (1, 0, 0) holds
    // through that sequence even if it begins at 3000 or -100. Expected x values are therefore one
    // unit, or 64 stored steps, above the model's own.
    bone.translation = VectorTrack{.keys = {{.time = sequences.empty() ? 0 : sequences[0].start, .value = {1, 0, 0}}}};
    b.bones({bone}).pivots({{0, 0, 0}});
    return b.build();
}

TEST(Md3Writer, CompleteFileByteForByte) {
    LoadedModel m(boxFile({{.name = "Stand", .start = 0, .end = 200}}));  // F = 3
    const std::string shader = "textures/box.bmp";
    const WrittenMd3 out = writeMd3(m.state, 0, {1}, shader, "Box");
    ASSERT_EQ(out.result, S_OK);

    // H is where the triangles start: the 108-byte surface header plus one 68-byte shader record.
    // The surface takes 176 + 12 + 24 + 72 = 284 bytes, and the whole file 108 + 56 * 3 + 284 =
    // 560.
    const int32_t F = 3, V = 3, T = 1, H = 176;
    const int32_t surfaceSize = H + 12 * T + 8 * V + 8 * V * F;
    ByteWriter want;
    want.tag("IDP3").i32(15).text("Box", 64).i32(0).i32(F).i32(0).i32(1).i32(0).i32(108).i32(0).i32(108 + 56 * F)
        .i32(108 + 56 * F + surfaceSize);
    // The frame records are expected to be entirely zero, including bounds, radius and name.
    want.zeros(56 * F);
    want.tag("IDP3").text("Mesh  0", 64).i32(0).i32(F).i32(1).i32(V).i32(T).i32(H).i32(108).i32(H + 12 * T)
        .i32(H + 12 * T + 8 * V).i32(surfaceSize);
    want.text(shader, 64).i32(0);
    want.i32(2).i32(1).i32(0);  // winding reversed
    for (int v = 0; v < V; ++v) want.f32(0.25f).f32(0.75f);
    for (int f = 0; f < F; ++f) {
        // (x + 1) x 64, truncated toward zero: 0.99 -> 63, -0.99 -> -63.
        want.u16(64).u16(0).u16(0).u16(0);
        want.u16(128).u16(0).u16(0).u16(0);
        want.u16(64).u16(63).u16(static_cast<uint16_t>(-63)).u16(0);
    }
    EXPECT_EQ(out.bytes, want.data());
    // The last frame falls on the sequence end, so three frames over 200 ms are 200 / 2 = 100 ms
    // apart.
    EXPECT_EQ(out.poseTimes, (std::vector<int32_t>{0, 100, 200}));
}

TEST(Md3Writer, FrameCountsAndOffsets) {
    struct Case {
        int32_t start, end;
        int32_t frames;
    } cases[] = {{0, 60, 0}, {0, 66, 0}, {0, 67, 1}, {0, 133, 1}, {0, 134, 2}, {3000, 4000, 15},
                 {0, 2000, 30}, {500, 400, 0} /* end before start */, {-100, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(md3FrameCount(c.start, c.end), c.frames) << c.start << ".." << c.end;
        LoadedModel m(boxFile({{.name = "S", .start = c.start, .end = c.end}}));
        const WrittenMd3 out = writeMd3(m.state, 0, {1});
        ASSERT_EQ(out.result, S_OK);
        const auto& b = out.bytes;
        const int32_t F = c.frames, V = 3, T = 1;
        EXPECT_EQ(i32At(b, 76), F);
        EXPECT_EQ(i32At(b, 100), 108 + 56 * F);
        EXPECT_EQ(static_cast<size_t>(i32At(b, 104)), b.size());
        const size_t surface = static_cast<size_t>(108 + 56 * F);
        EXPECT_EQ(i32At(b, surface + 72), F);
        EXPECT_EQ(i32At(b, surface + 88), 108);  // no shader
        EXPECT_EQ(i32At(b, surface + 92), 108);
        EXPECT_EQ(i32At(b, surface + 100), 108 + 12 * T + 8 * V);
        EXPECT_EQ(i32At(b, surface + 104), 108 + 12 * T + 8 * V + 8 * V * F);
        EXPECT_EQ(static_cast<int32_t>(out.poseTimes.size()), F);
        // With one frame there is no interval to divide by, and the start of the sequence is the
        // time that gets posed.
        if (F == 1) {
            EXPECT_EQ(out.poseTimes[0], c.start);
        }
    }
}

TEST(Md3Writer, SampleTimesRunFromStartToEndInDoublePrecision) {
    // The step is 1000 / 14 ms, so frame 1 lies at 3071.43 and is posed at 3071. Frames 7 and 14
    // are exactly 3500 and 4000; a sum that drifted slightly below them would be truncated to 3499
    // or 3999.
    std::vector<int32_t> want = {3000, 3071, 3142, 3214, 3285, 3357, 3428, 3500,
                                 3571, 3642, 3714, 3785, 3857, 3928, 4000};
    for (int32_t j = 0; j < 15; ++j) EXPECT_EQ(md3PoseTime(md3SampleTime(j, 15, 3000, 4000)), want[static_cast<size_t>(j)]);
    LoadedModel m(boxFile({{.name = "S", .start = 3000, .end = 4000}}));
    EXPECT_EQ(writeMd3(m.state, 0, {1}).poseTimes, want);
    // Truncation is toward zero, also for negative times; huge times saturate instead of overflowing.
    EXPECT_EQ(md3PoseTime(-70.9f), -70);
    EXPECT_EQ(md3PoseTime(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(md3PoseTime(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The limits are not symmetric: 512 * 64 = 32768 is one too large and is clamped, while -512 * 64
// = -32768 just fits. 511.99 * 64 = 32767.36 loses only its fraction, which does not count as
// clamping. NaN is stored as 0 but does count.
TEST(Md3Writer, CoordinatesTruncateInSixtyFourthsAndClampToSixteenBits) {
    const struct {
        float value;
        int16_t stored;
        bool clamped;
    } cases[] = {
        {1.0f, 64, false}, {-1.0f, -64, false}, {0.99f, 63, false}, {-0.99f, -63, false}, {0.0f, 0, false},
        {511.99f, 32767, false}, {512.0f, 32767, true}, {-512.0f, -32768, false}, {-512.1f, -32768, true},
        {1e9f, 32767, true}, {-1e9f, -32768, true}, {std::numeric_limits<float>::infinity(), 32767, true},
        {std::numeric_limits<float>::quiet_NaN(), 0, true},
    };
    for (const auto& c : cases) {
        bool clamped = false;
        EXPECT_EQ(md3Coordinate(c.value, clamped), c.stored) << c.value;
        EXPECT_EQ(clamped, c.clamped) << c.value;
    }
    // In a file: one vertex at x = 600 in each of 15 frames is clamped, not wrapped to a negative value.
    LoadedModel m(boxFile({{.name = "S", .start = 0, .end = 1000}}, {triangle({{0, 0, 0}, {600, 0, 0}, {0, 1, 0}})}));
    // The bone moves the vertex to 601, and 601 * 64 = 38464 would wrap to -27072 in 16 bits. The
    // clamp counter adds up over frames, hence 15 for one vertex.
    const WrittenMd3 out = writeMd3(m.state, 0, {1});
    EXPECT_EQ(out.clamped, 15);
    // Skips the header, 15 frame records, the surface header, one triangle and three texture
    // coordinates. A stored vertex takes 8 bytes, so the second one's x is at + 8.
    const size_t firstVertexFrame = 108 + 56 * 15 + 108 + 12 + 8 * 3;
    EXPECT_EQ(i16At(out.bytes, firstVertexFrame + 8), 32767);
}

TEST(Md3Writer, NamesAndShaderRecords) {
    // A 64-byte field holds 63 characters and a terminator. At 64 characters the writer does not
    // shorten: the shader record is dropped, which moves the triangles from 176 back to 108, and
    // the model name is left empty.
    const std::string path63(63, 'p'), path64(64, 'p');
    struct Case {
        std::string shader, modelName;
        int32_t numShaders;
        std::string headerName;
    } cases[] = {
        {"", "Box", 0, "Box"},
        {path63, std::string(63, 'n'), 1, std::string(63, 'n')},
        {path64, std::string(64, 'n'), 0, ""},
    };
    for (const auto& c : cases) {
        LoadedModel m(boxFile({{.name = "S", .start = 0, .end = 100}}));
        const WrittenMd3 out = writeMd3(m.state, 0, {1}, c.shader, c.modelName);
        ASSERT_EQ(out.result, S_OK);
        const auto& b = out.bytes;
        const size_t surface = 108 + 56;
        EXPECT_EQ(textAt(b, 8, 64), c.headerName);
        EXPECT_EQ(i32At(b, surface + 76), c.numShaders);
        EXPECT_EQ(i32At(b, surface + 88), c.numShaders ? 176 : 108);
        EXPECT_EQ(i32At(b, surface + 92), 108);
        if (c.numShaders) {
            EXPECT_EQ(textAt(b, surface + 108, 64), c.shader);
        }
        EXPECT_EQ(static_cast<size_t>(i32At(b, 104)), b.size());
        // Bytes behind a name's terminator are zero.
        for (size_t i = 8 + c.headerName.size(); i < 72; ++i) EXPECT_EQ(b[i], 0) << i;
    }
}

TEST(Md3Writer, OnlySelectedGeosetsBecomeSurfacesNamedInOutputOrder) {
    std::vector<GeosetDesc> geosets(6, triangle());
    geosets[5] = triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2});
    LoadedModel m(boxFile({{.name = "S", .start = 0, .end = 100}}, geosets));
    // Geosets 2 and 5 are chosen, yet the surfaces are called 0 and 1. The fifth has 4 vertices
    // and 2 triangles, so the counts show which geoset landed where.
    const WrittenMd3 out = writeMd3(m.state, 0, {0, 0, 1, 0, 0, 1});
    ASSERT_EQ(out.result, S_OK);
    const auto& b = out.bytes;
    EXPECT_EQ(i32At(b, 84), 2);
    size_t surface = 108 + 56;
    EXPECT_EQ(textAt(b, surface + 4, 64), "Mesh  0");
    EXPECT_EQ(i32At(b, surface + 80), 3);
    // The end offset is relative to the surface's own start, so adding it leads to the next
    // surface, and after the last one to the end of the file.
    surface += static_cast<size_t>(i32At(b, surface + 104));
    EXPECT_EQ(textAt(b, surface + 4, 64), "Mesh  1");
    EXPECT_EQ(i32At(b, surface + 80), 4);
    EXPECT_EQ(i32At(b, surface + 84), 2);
    EXPECT_EQ(surface + static_cast<size_t>(i32At(b, surface + 104)), b.size());

    // A surface count that disagrees with the selection does not make the header lie.
    auto sink = std::make_unique<MemorySink>();
    // The writer takes ownership of the sink, so the pointer is fetched before the move and stays
    // usable only while miscounted lives.
    const MemorySink* bytes = sink.get();
    Md3Writer miscounted("Box", std::move(sink), &m.state, 0, "", 5);
    EXPECT_EQ(miscounted.writeFile(std::vector<uint8_t>{1, 0, 0, 0, 0, 0}, 6), S_OK);
    EXPECT_EQ(i32At(bytes->bytes, 84), 1);

    // Nothing selected: header and frames only.
    const WrittenMd3 none = writeMd3(m.state, 0, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(i32At(none.bytes, 84), 0);
    EXPECT_EQ(none.bytes.size(), 108u + 56u);
    EXPECT_EQ(i32At(none.bytes, 104), 108 + 56);
}

TEST(Md3Writer, EverySurfaceSamplesFromFreshlyPlacedCursors) {
    // Keys that go up and back down: a surface that started with the previous surface's cursors at
    // the end of the sequence would extrapolate its first frames from the wrong keys.
    MdxBuilder b;
    b.model("Box").sequences({{.name = "S", .start = 0, .end = 1000}}).geosets({triangle(), triangle()});
    NodeDesc bone{.name = "Root", .objectId = 0};
    bone.translation = VectorTrack{.keys = {{0, {0, 0, 0}}, {300, {5, 0, 0}}, {600, {0, 0, 0}}, {1000, {2, 0, 0}}}};
    b.bones({bone}).pivots({{0, 0, 0}});
    LoadedModel m(b.build());
    const WrittenMd3 out = writeMd3(m.state, 0, {1, 1});
    ASSERT_EQ(out.result, S_OK);
    const size_t first = 108 + 56 * 15;
    const auto size = static_cast<size_t>(i32At(out.bytes, first + 104));
    // The 108-byte headers are skipped because the surface names differ; triangles, texture
    // coordinates and vertex frames must match exactly.
    const std::vector<uint8_t> a(out.bytes.begin() + static_cast<std::ptrdiff_t>(first + 108),
                                 out.bytes.begin() + static_cast<std::ptrdiff_t>(first + size));
    const std::vector<uint8_t> c(out.bytes.begin() + static_cast<std::ptrdiff_t>(first + size + 108), out.bytes.end());
    EXPECT_EQ(a, c);
    // Two surfaces of 15 frames: the writer goes through the whole sequence again for the second
    // surface.
    EXPECT_EQ(out.poseTimes.size(), 30u);
}

TEST(Md3Writer, TrianglesNamingMissingVerticesAreLeftOut) {
    // Indices 0 1 7 name a vertex the geoset does not have; the remainder 2 is no triangle.
    LoadedModel m(boxFile({{.name = "S", .start = 0, .end = 100}},
                          {triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 7, 2, 1, 0, 2})}));
    const WrittenMd3 out = writeMd3(m.state, 0, {1});
    ASSERT_EQ(out.result, S_OK);
    const auto& b = out.bytes;
    const size_t surface = 108 + 56;
    EXPECT_EQ(i32At(b, surface + 84), 2);
    // Only the triple 0 1 7 counts as dropped; the leftover index does not. The stored triangle
    // count must be the reduced one, since the offsets behind the triangles depend on it.
    EXPECT_EQ(out.dropped, 1);
    EXPECT_EQ(i32At(b, surface + 108), 2);
    EXPECT_EQ(i32At(b, surface + 108 + 12), 0);  // the third triangle 2 1 0, reversed
    EXPECT_EQ(i32At(b, surface + 108 + 20), 2);
    EXPECT_EQ(static_cast<size_t>(i32At(b, 104)), b.size());
}

TEST(Md3Writer, ModelWithoutSequencesExportsItsBindPoseAsOneFrame) {
    LoadedModel m(boxFile({}));
    ASSERT_EQ(m.document->sequences.size(), 0u);
    const WrittenMd3 out = writeMd3(m.state, 0, {1});
    ASSERT_EQ(out.result, S_OK);
    EXPECT_TRUE(out.staticBindPose);
    EXPECT_EQ(i32At(out.bytes, 76), 1);
    EXPECT_EQ(out.poseTimes, std::vector<int32_t>{0});
    const size_t vertices = 108 + 56 + 108 + 12 + 24;
    // Had the bone's translation been applied, this would read 128.
    EXPECT_EQ(i16At(out.bytes, vertices + 8), 64);  // (1, 0, 0) unmoved: the bone's track takes no part
    EXPECT_EQ(static_cast<size_t>(i32At(out.bytes, 104)), out.bytes.size());
}

TEST(Md3Writer, HeaderFrameCountFollowsTheExportedSequence) {
    // The caller left another sequence current; the header and the surfaces still agree.
    LoadedModel m(boxFile({{.name = "Long", .start = 0, .end = 2000}, {.name = "Short", .start = 0, .end = 100}}));
    m.state.selectSequence(1);
    const WrittenMd3 out = writeMd3(m.state, 0, {1});
    EXPECT_EQ(i32At(out.bytes, 76), 30);
    EXPECT_EQ(i32At(out.bytes, 108 + 56 * 30 + 72), 30);
    EXPECT_EQ(static_cast<size_t>(i32At(out.bytes, 104)), out.bytes.size());
}

// Stands in for a sink whose finish fails. With failWrites it also keeps reporting size 0 however
// much is written, as if the bytes were lost.
class FailingSink final : public Md3Sink {
public:
    explicit FailingSink(bool failWrites) : failWrites_(failWrites) {}
    bool isOpen() const override { return open; }
    void write(std::span<const uint8_t> bytes) override { size_ += failWrites_ ? 0 : bytes.size(); }
    HRESULT finish() override { return E_FAIL; }
    uint64_t size() const override { return size_; }
    bool open = true;

private:
    bool failWrites_;
    uint64_t size_ = 0;
};

TEST(Md3Writer, FailuresAreReported) {
    LoadedModel m(boxFile());
    for (bool failWrites : {false, true}) {
        Md3Writer writer("Box", std::make_unique<FailingSink>(failWrites), &m.state, 0, "", 1);
        // A failed HRESULT is negative, so the tests accept any failure code rather than a
        // particular one.
        EXPECT_LT(writer.writeFile(std::vector<uint8_t>{1}, 1), 0);
    }
    // Held as a FailingSink until the move, because open is not part of the interface the writer
    // receives.
    auto closed = std::make_unique<FailingSink>(false);
    closed->open = false;
    Md3Writer writer("Box", std::move(closed), &m.state, 0, "", 1);
    EXPECT_LT(writer.writeFile(std::vector<uint8_t>{1}, 1), 0);
}

class Md3Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time apart. Anything left
        // under the same name is removed first, since several tests count the directory's entries.
        dir = fs::temp_directory_path() / ("tess_md3_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string contents(const fs::path& p) {
        // Binary mode prevents newline translation. A file that cannot be opened reads as an empty
        // string, so comparing with "old" also notices a missing file.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(Md3Files, ExportWritesTheFileAndReplacesAnExistingOne) {
    LoadedModel m(boxFile());
    const fs::path out = dir / "box.md3";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the export starts.
    std::ofstream(out) << "old";
    const std::vector<uint8_t> all = {1};
    const ExportSummary s = exportMd3(m.state, out.string(), 0, "", all);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.surfaces, 1);
    EXPECT_EQ(s.frames, 15);
    EXPECT_EQ(s.bytes, fs::file_size(out));
    // The same model written to memory is the reference for the file: 108 + 56 * 15 + 504 = 1452
    // bytes.
    const WrittenMd3 memory = writeMd3(m.state, 0, all, "", md3ModelName(*m.document));
    EXPECT_EQ(contents(out), std::string(memory.bytes.begin(), memory.bytes.end()));
    EXPECT_EQ(md3ModelName(*m.document), "Box");
    // Only the destination is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Md3Files, FailedExportLeavesTheDestinationAsItWas) {
    // A sequence so long that the file could not be addressed by 32-bit offsets: refused after the
    // temporary file was created, so the old file must survive and no temporary may remain.
    LoadedModel m(boxFile({{.name = "Forever", .start = 0, .end = 2000000000}}));
    const fs::path out = dir / "box.md3";
    std::ofstream(out) << "old";
    // Lifts the frame limit so that the size check is reached. At 30000000 frames the frame
    // records take 1.68e9 bytes and three vertices another 0.72e9, together beyond 2147483647.
    constexpr int64_t kNoCap = std::numeric_limits<int64_t>::max();
    const ExportSummary s = exportMd3(m.state, out.string(), 0, "", std::vector<uint8_t>{1}, {}, kNoCap);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.error.empty());
    EXPECT_EQ(contents(out), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const ExportSummary missingDir =
        exportMd3(m.state, (dir / "no" / "such.md3").string(), 0, "", std::vector<uint8_t>{1}, {}, kNoCap);
    EXPECT_FALSE(missingDir.ok);
    EXPECT_NE(missingDir.error.find("cannot write"), std::string::npos);

    // The frame cap refuses before the output (or its temporary file) is created.
    const ExportSummary capped = exportMd3(m.state, (dir / "capped.md3").string(), 0, "", std::vector<uint8_t>{1});
    EXPECT_FALSE(capped.ok);
    EXPECT_EQ(capped.refusedFrames, 30000000);
    EXPECT_NE(capped.error.find("30000000 frames, more than the limit of 100000"), std::string::npos) << capped.error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Md3Files, ExportRefusesASequenceTheModelDoesNotHave) {
    LoadedModel m(boxFile());
    // The model has one sequence, so index 3 is refused, unlike a model with no sequences, for
    // which the writer falls back to the bind pose.
    const ExportSummary s = exportMd3(m.state, (dir / "x.md3").string(), 3, "", std::vector<uint8_t>{1});
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("no sequence 3"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "x.md3"));
}

TEST_F(Md3Files, FileSinkWritesLargeBlocksInOrder) {
    std::vector<uint8_t> data(10000);
    // Neighbouring bytes differ and the pattern repeats only after 256, so a lost or swapped piece
    // shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    {
        FileSink sink((dir / "a.bin").string(), 64);
        ASSERT_TRUE(sink.isOpen());
        // Pieces of 13 do not divide 64 or 10000 evenly; the last one has 3 bytes, which is why
        // its length is capped.
        for (size_t i = 0; i < data.size(); i += 13)
            sink.write(std::span(data).subspan(i, std::min<size_t>(13, data.size() - i)));
        EXPECT_EQ(sink.finish(), S_OK);
    }
    EXPECT_EQ(contents(dir / "a.bin"), std::string(data.begin(), data.end()));
    {
        // Destroyed without finish, the sink must leave no file behind, even though all the data
        // had been written to it.
        FileSink abandoned((dir / "b.bin").string());
        abandoned.write(data);
    }
    EXPECT_FALSE(fs::exists(dir / "b.bin"));
}

}  // namespace
}  // namespace tess::test
