// The fast posing and export paths against the literal ones, on generated models: the same positions
// and colours (bit for bit), the same animationTime and the same cursor state after every pose, and
// the same MD3 bytes and model state after every export.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "md3/fast_export.h"
#include "anim/fast_pose.h"
#include "md3/export.h"
#include "md3/md3_sink.h"
#include "md3/md3_writer.h"
#include "math/d3dx_math.h"
#include "tests/support/random_model.h"

// Counts allocations, so that a test can tell that posing makes none.
namespace {
std::atomic<long> gAllocations{0};
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // malloc and free pair up underneath
#endif
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tess {
namespace {

using test::Rng;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult sameState(const AnimationState& literal, const AnimationState& fast) {
    if (literal.animationTime != fast.animationTime)
        return ::testing::AssertionFailure() << "animationTime " << literal.animationTime << " vs " << fast.animationTime;
    for (size_t g = 0; g < literal.vertices.size(); ++g) {
        const auto& a = literal.vertices[g];
        const auto& b = fast.vertices[g];
        for (size_t v = 0; v < a.size(); ++v) {
            for (int c = 0; c < 3; ++c)
                if (!sameBits(a[v].position[c], b[v].position[c]))
                    return ::testing::AssertionFailure() << "geoset " << g << " vertex " << v << " position[" << c
                                                         << "] " << a[v].position[c] << " vs " << b[v].position[c];
            if (a[v].color != b[v].color)
                return ::testing::AssertionFailure() << "geoset " << g << " vertex " << v << " colour " << std::hex
                                                     << a[v].color << " vs " << b[v].color;
        }
    }
    for (size_t i = 0; i < literal.cursors.size(); ++i) {
        const NodeCursors& a = literal.cursors[i];
        const NodeCursors& b = fast.cursors[i];
        const int32_t ia[] = {a.rotationActive, a.translationActive, a.scalingActive, a.rotationFromAncestor,
                              a.translationFromAncestor, a.scalingFromAncestor, a.alphaActive, a.rotationKey,
                              a.translationKey, a.scalingKey, a.alphaKey, a.rotationNextKey, a.translationNextKey,
                              a.scalingNextKey, a.alphaNextKey};
        const int32_t ib[] = {b.rotationActive, b.translationActive, b.scalingActive, b.rotationFromAncestor,
                              b.translationFromAncestor, b.scalingFromAncestor, b.alphaActive, b.rotationKey,
                              b.translationKey, b.scalingKey, b.alphaKey, b.rotationNextKey, b.translationNextKey,
                              b.scalingNextKey, b.alphaNextKey};
        for (size_t k = 0; k < std::size(ia); ++k)
            if (ia[k] != ib[k])
                return ::testing::AssertionFailure() << "node " << i << " state field " << k << ": " << ia[k] << " vs "
                                                     << ib[k];
        if (!sameBits(a.rotationFactor, b.rotationFactor) || !sameBits(a.translationFactor, b.translationFactor) ||
            !sameBits(a.scalingFactor, b.scalingFactor))
            return ::testing::AssertionFailure() << "node " << i << " factors differ";
    }
    return ::testing::AssertionSuccess();
}

// Every captured matrix is the one that moved its vertex.
::testing::AssertionResult capturedMatricesMoveVertices(const AnimationState& model, const FastPoser& poser) {
    for (size_t g = 0; g < model.vertices.size(); ++g) {
        const auto matrices = poser.vertexMatrices(static_cast<int32_t>(g));
        const Geoset& geoset = model.document().geosets[g];
        const std::vector<GeosetVertex>& posed = model.vertices[g];
        if (matrices.size() != posed.size())
            return ::testing::AssertionFailure() << "geoset " << g << ": " << matrices.size() << " matrices";
        for (size_t v = 0; v < matrices.size(); ++v) {
            float p[3];
            transformPoint(matrices[v], geoset.bindVertices[v].position, p);
            if (std::memcmp(p, posed[v].position, sizeof p) != 0)
                return ::testing::AssertionFailure() << "geoset " << g << " vertex " << v << " not moved by its matrix";
        }
    }
    return ::testing::AssertionSuccess();
}

int32_t clampTime(int64_t t) {
    return static_cast<int32_t>(std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// One generated model posed both ways through a random script: repeated selections, visibility on
// and off, small steps, frame-sized steps, big jumps, repeated times, the odd step back, times
// outside the sequence, and now and then a literal pose on the fast side, which the fast path must
// then continue from. Returns the number of poses compared.
int runCase(uint64_t seed, const test::RandomModelOptions& options) {
    const auto document = test::makeRandomDocument(seed, options);
    AnimationState literal(document), fast(document);
    FastPoser poser(fast);
    Rng rng(seed * 0x2545F4914F6CDD1Dull + 1);
    const bool capture = rng.chance(0.3);
    poser.setCaptureVertexMatrices(capture);

    int poses = 0;
    const int rounds = rng.range(1, 4);
    for (int round = 0; round < rounds; ++round) {
        const auto sequences = static_cast<int32_t>(document->sequences.size());
        const int32_t sequence = sequences > 0 ? rng.range(0, sequences - 1) : 0;
        literal.selectSequence(sequence);
        fast.selectSequence(sequence);
        literal.visibilityAnimationEnabled = fast.visibilityAnimationEnabled = rng.chance(0.6);

        const int64_t length = static_cast<int64_t>(literal.sequenceEnd) - literal.sequenceStart;
        int64_t t = literal.sequenceStart - (rng.chance(0.1) ? rng.range(1, 50) : 0);
        const int count = rng.range(1, 30);
        for (int p = 0; p < count; ++p) {
            const int32_t kind = rng.range(0, 99);
            if (kind < 15) {
                // the same time again
            } else if (kind < 55) {
                t += rng.range(1, std::max(1, options.keyStep));
            } else if (kind < 80) {
                t += 66;  // about one exported frame
            } else if (kind < 95) {
                t += rng.range(1, static_cast<int32_t>(std::clamp<int64_t>(length, 1, 5000)));
            } else {
                t -= rng.range(1, 100);  // backwards, without selecting again
            }
            if (rng.chance(0.1)) literal.visibilityAnimationEnabled = fast.visibilityAnimationEnabled = rng.chance(0.5);

            const int32_t time = clampTime(t);
            const bool literalOnBoth = rng.chance(0.08);
            literal.poseAtTime(time);
            if (literalOnBoth)
                fast.poseAtTime(time);
            else
                poser.poseAtTime(time);
            ++poses;
            EXPECT_TRUE(sameState(literal, fast)) << "seed " << seed << ", round " << round << ", pose " << p
                                                  << " at " << time;
            if (::testing::Test::HasFailure()) return poses;
            if (capture && !literalOnBoth && time >= fast.sequenceStart &&
                static_cast<int64_t>(time) - fast.sequenceStart <= length) {
                EXPECT_TRUE(capturedMatricesMoveVertices(fast, poser)) << "seed " << seed;
                if (::testing::Test::HasFailure()) return poses;
            }
        }
    }
    return poses;
}

TEST(Differential, GeneratedModelsPoseIdentically) {
    // Small random shapes, a third of them malformed; every 25th case a deep skeleton of chains with
    // every track active and keys denser than the frame step.
    const int cases = kSanitized ? 1000 : 3000;
    int poses = 0;
    for (int c = 0; c < cases; ++c) {
        const auto seed = static_cast<uint64_t>(c) + 1;
        test::RandomModelOptions options = test::randomOptions(seed);
        if (c % 25 == 0) options = test::largeModelOptions(3, 300, 8, 2000, 5 + c % 40);
        poses += runCase(seed, options);
        if (HasFailure()) return;
    }
    RecordProperty("poses", poses);
}

// Every vertex of the node settles at a different point: the first vertices bound to a node see its
// cursors behind, the later ones caught up. A pose that jumps many keys must reproduce each of them.
TEST(Differential, JumpsOverManyKeysReplayEveryStep) {
    test::RandomModelOptions options = test::largeModelOptions(2, 400, 6, 1000, 2);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const auto document = test::makeRandomDocument(seed, options);
        AnimationState literal(document), fast(document);
        FastPoser poser(fast);
        literal.selectSequence(0);
        fast.selectSequence(0);
        literal.visibilityAnimationEnabled = fast.visibilityAnimationEnabled = 1;
        for (int32_t offset : {0, 300, 301, 900, 1000}) {
            literal.poseAtTime(literal.sequenceStart + offset);
            poser.poseAtTime(fast.sequenceStart + offset);
            ASSERT_TRUE(sameState(literal, fast)) << "seed " << seed << " at +" << offset;
        }
    }
}

struct ExportRun {
    HRESULT result = E_FAIL;
    std::vector<uint8_t> bytes;
    int64_t clamped = 0;
};

ExportRun exportToMemory(AnimationState& model, bool fast, int32_t sequence, const std::string& shader,
                         std::span<const uint8_t> selected) {
    auto sink = std::make_unique<MemorySink>();
    MemorySink& bytes = *sink;
    const size_t geosets = std::min(selected.size(), model.document().geosets.size());
    const auto surfaces = static_cast<int32_t>(std::count_if(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(geosets),
                                                             [](uint8_t b) { return b != 0; }));
    Md3Writer writer("Random", std::move(sink), &model, sequence, shader, surfaces);
    std::optional<FastVertexFrames> frames;
    if (fast) {
        frames.emplace(model, selected.first(geosets));
        frames->attach(writer);
    }
    ExportRun run;
    run.result = writer.writeFile(selected.first(geosets), static_cast<int32_t>(model.document().geosets.size()));
    run.bytes = bytes.bytes;
    run.clamped = writer.clampedValues();
    return run;
}

// Whole exports both ways from the same state: some earlier sequence posed somewhere (the first
// surface's frames that do not pose show it), visibility on or off, a random selection and shader.
TEST(Differential, GeneratedModelsExportIdentically) {
    const int cases = kSanitized ? 300 : 800;
    for (int c = 0; c < cases; ++c) {
        const auto seed = static_cast<uint64_t>(c) + 100000;
        test::RandomModelOptions options = test::randomOptions(seed);
        if (c % 20 == 0) options = test::largeModelOptions(3, 300, 8, 1500, 10 + c % 50);
        const auto document = test::makeRandomDocument(seed, options);
        AnimationState literal(document), fast(document);
        Rng rng(seed * 7 + 3);
        const auto sequences = static_cast<int32_t>(document->sequences.size());
        if (sequences > 0 && rng.chance(0.7)) {
            const int32_t earlier = rng.range(0, sequences - 1);
            const int32_t offset = rng.range(0, 500);
            for (AnimationState* m : {&literal, &fast}) {
                m->selectSequence(earlier);
                m->visibilityAnimationEnabled = 1;
                m->poseAtTime(m->sequenceStart + offset);
            }
        }
        literal.visibilityAnimationEnabled = fast.visibilityAnimationEnabled = rng.chance(0.5);
        std::vector<uint8_t> selected(document->geosets.size());
        for (uint8_t& b : selected) b = rng.chance(0.7) ? static_cast<uint8_t>(rng.range(1, 255)) : 0;
        const std::string shader = rng.chance(0.5) ? "textures/random.bmp" : "";
        const int32_t sequence = sequences > 0 ? rng.range(0, sequences - 1) : 0;

        const ExportRun a = exportToMemory(literal, false, sequence, shader, selected);
        const ExportRun b = exportToMemory(fast, true, sequence, shader, selected);
        ASSERT_EQ(a.result, b.result) << "seed " << seed;
        ASSERT_EQ(a.bytes.size(), b.bytes.size()) << "seed " << seed;
        const auto mismatch = std::mismatch(a.bytes.begin(), a.bytes.end(), b.bytes.begin());
        ASSERT_TRUE(mismatch.first == a.bytes.end())
            << "seed " << seed << ": first difference at byte " << (mismatch.first - a.bytes.begin()) << " of "
            << a.bytes.size();
        ASSERT_EQ(a.clamped, b.clamped) << "seed " << seed;
        ASSERT_TRUE(sameState(literal, fast)) << "seed " << seed << " after the export";
    }
}

// Coordinates at the edges of the 16-bit field, and beyond it, encode the same both ways.
TEST(Differential, ExportedCoordinatesAtTheFieldEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 0.99f, -0.99f, 511.98f, 511.99999f, 512.0f, -512.0f, -512.01f,
                            -512.015625f, 512.015625f, 1e30f, -1e30f, inf, -inf, std::nanf("")};
    const auto document = std::make_shared<MdxDocument>();
    document->sequences.push_back(Sequence{0, 200, "s", 0});
    Geoset g;
    for (float x : values)
        for (int axis = 0; axis < 3; ++axis) {
            GeosetVertex v;
            v.position[axis] = x;
            g.bindVertices.push_back(v);
        }
    document->geosets.push_back(std::move(g));
    AnimationState literal(document), fast(document);
    const std::vector<uint8_t> selected{1};
    const ExportRun a = exportToMemory(literal, false, 0, "", selected);
    const ExportRun b = exportToMemory(fast, true, 0, "", selected);
    ASSERT_EQ(a.result, S_OK);
    EXPECT_TRUE(a.bytes == b.bytes);
    EXPECT_EQ(a.clamped, b.clamped);
    EXPECT_GT(a.clamped, 0);
}

// Models may hold more nodes than a 16-bit index reaches; vertices bound to such nodes pose and
// export as the literal path poses them (never as another node, or none, and never out of bounds).
TEST(Differential, VerticesBoundToNodesBeyondSixteenBitIndices) {
    const int32_t boundNodes[] = {5, 32767, 32768, 40000, 65536 + 3};
    const int32_t nodeTotal = 65536 + 10;
    const auto document = std::make_shared<MdxDocument>();
    document->nodes.assign(static_cast<size_t>(nodeTotal), ModelNode{});
    for (int32_t i = 0; i < nodeTotal; ++i) document->nodes[static_cast<size_t>(i)].objectId = i;
    Geoset g;
    for (int32_t node : boundNodes) {
        ModelNode& n = document->nodes[static_cast<size_t>(node)];
        n.translationKeys = {{0, {0, 0, 0}}, {1000, {static_cast<float>(node % 97) + 1, 2, 3}}};
        MatrixGroup group;
        group.objectIds = {node};
        GeosetVertex v;
        v.position[0] = 1;
        v.vertexGroup = static_cast<uint8_t>(g.matrixGroups.size());
        g.matrixGroups.push_back(group);
        g.bindVertices.push_back(v);
    }
    document->geosets.push_back(std::move(g));
    document->sequences.push_back(Sequence{0, 1000, "s", 0});
    AnimationState literal(document), fast(document);
    {
        FastPoser poser(fast);
        for (AnimationState* m : {&literal, &fast}) m->selectSequence(0);
        for (int32_t t : {0, 250, 1000}) {
            literal.poseAtTime(t);
            poser.poseAtTime(t);
            ASSERT_TRUE(sameState(literal, fast)) << "at " << t;
        }
    }
    const std::vector<uint8_t> selected{1};
    const ExportRun a = exportToMemory(literal, false, 0, "", selected);
    const ExportRun b = exportToMemory(fast, true, 0, "", selected);
    ASSERT_EQ(a.result, S_OK);
    EXPECT_TRUE(a.bytes == b.bytes);
    EXPECT_TRUE(sameState(literal, fast));
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The export that the program and the command line run takes the fast path unless told otherwise.
TEST(Differential, ExportCommandDefaultsToTheFastPathWithTheSameFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("tess-differential-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const test::RandomModelOptions options = test::largeModelOptions(3, 900, 8, 2000, 15);
    const auto document = test::makeRandomDocument(11, options);
    AnimationState literal(document), fast(document);
    const std::vector<uint8_t> all(3, 1);
    const ExportSummary a = exportMd3(literal, (dir / "literal.md3").string(), 0, "skin.bmp", all,
                                      [&](int32_t t) { literal.poseAtTime(t); });
    const ExportSummary b = exportMd3(fast, (dir / "fast.md3").string(), 0, "skin.bmp", all);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_GT(a.frames, 20);
    EXPECT_TRUE(fileBytes(dir / "literal.md3") == fileBytes(dir / "fast.md3"));
    EXPECT_TRUE(sameState(literal, fast));
    std::filesystem::remove_all(dir);
}

// The document is shared and nothing else is: an export posing its own copy of the preview's state
// on another thread, while the preview goes on posing, writes the bytes it writes alone, and the
// preview's state ends as if no export had run.
TEST(Differential, AnExportOnAnotherThreadLeavesThePreviewAlone) {
    test::RandomModelOptions options = test::largeModelOptions(3, 3000, 6, 2000, 20);
    options.sequenceCount = 2;  // the export takes the other one
    const auto document = test::makeRandomDocument(11, options);
    ASSERT_EQ(document->sequences.size(), 2u);
    AnimationState preview(document), alone(document);
    for (AnimationState* s : {&preview, &alone}) {
        s->selectSequence(0);
        s->visibilityAnimationEnabled = 1;
        s->poseAtTime(s->sequenceStart + 500);
    }
    const std::vector<uint8_t> selected(document->geosets.size(), 1);
    AnimationState serial = preview;
    const ExportRun expected = exportToMemory(serial, true, 1, "", selected);

    AnimationState exporting = preview;
    ExportRun threaded;
    std::thread worker([&] { threaded = exportToMemory(exporting, true, 1, "", selected); });
    FastPoser previewPoser(preview), alonePoser(alone);
    for (int32_t t = 500; t <= 2000; t += 7) previewPoser.poseAtTime(preview.sequenceStart + t);
    worker.join();
    for (int32_t t = 500; t <= 2000; t += 7) alonePoser.poseAtTime(alone.sequenceStart + t);

    ASSERT_EQ(threaded.result, S_OK);
    EXPECT_GT(threaded.bytes.size(), 100000u);
    EXPECT_TRUE(threaded.bytes == expected.bytes);
    EXPECT_TRUE(sameState(exporting, serial));
    EXPECT_TRUE(sameState(preview, alone));
}

TEST(Differential, PosingAllocatesNothing) {
    AnimationState model(test::makeRandomDocument(7, test::largeModelOptions(4, 2000, 8, 2000, 20)));
    FastPoser poser(model);
    poser.setCaptureVertexMatrices(true);
    model.selectSequence(0);
    model.visibilityAnimationEnabled = 1;
    const long before = gAllocations.load();
    for (int32_t t = 0; t <= 2000; t += 66) poser.poseAtTime(model.sequenceStart + t);
    EXPECT_EQ(gAllocations.load() - before, 0);
}

}  // namespace
}  // namespace tess
