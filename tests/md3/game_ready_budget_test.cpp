// The game-ready export's budget: frames, renderer memory, surfaces and nothing to draw, each
// checked on the file that was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "game_ready_support.h"
#include "md3/engine_budget.h"
#include "export/frame_budget.h"
#include "md3/game_ready.h"
#include "md3/md3_check.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

using test::MdxBuilder;

// For a budget of 45, a cap of 17 gives 10 + 17 + 17 = 44 and the spare frame goes to the 30. For
// 1024, the short two take 45 and leave 979, so the equal long ones get 490 and 489, the spare
// going to the first.
TEST(FrameBudget, ThinsTheLongestSequencesFirst) {
    struct Case {
        std::vector<int64_t> wanted;
        int64_t budget;
        std::vector<int64_t> expected;
    } const cases[] = {
        {{10, 20, 30}, 60, {10, 20, 30}},     // within: unchanged
        {{10, 20, 30}, 50, {10, 20, 20}},     // the longest cut to a common cap
        {{10, 20, 30}, 45, {10, 17, 18}},     // cap 17, one frame left over for the longest cut
        {{900, 900, 15, 30}, 1024, {490, 489, 15, 30}},
        {{5, 5, 5}, 2, {1, 1, 1}},            // never below one frame: the budget is passed
        {{0, -3, 4}, 100, {1, 1, 4}},         // a count below one counts as one
        {{15000000}, 1024, {1024}},
    };
    for (const Case& c : cases) {
        const std::vector<int64_t> got = fitFrameBudget(c.wanted, c.budget);
        EXPECT_EQ(got, c.expected) << c.budget;
        const int64_t total = std::accumulate(got.begin(), got.end(), int64_t{0});
        // The total may pass the budget only when nothing is left to cut, with each sequence at
        // one frame.
        EXPECT_TRUE(total <= c.budget || std::all_of(got.begin(), got.end(), [](int64_t n) { return n == 1; }));
    }
}

TEST(FrameBudget, TheLeastRateAndWhatIsLeftOutFirst) {
    // From one interval up, the count is the intervals rounded up plus one for the closing frame,
    // at most `wanted`. 1001 ms at 5 fps is 5.005 intervals, so 6, and 7 frames.
    struct Case {
        double lengthMs, fps;
        int64_t wanted, minimum;
    } const cases[] = {
        {199, 5, 3, 1},     // shorter than one frame interval: one frame
        {200, 5, 3, 2},     // exactly one interval: both ends
        {1000, 5, 15, 6},   // 5 intervals of 200 ms
        {1001, 5, 15, 7},   // the sixth interval may not be longer
        {60000, 5, 10, 10}, // never more than wanted
        {1000, 0, 15, 1},   // no least rate
    };
    for (const Case& c : cases) EXPECT_EQ(minimumFrames(c.lengthMs, c.fps, c.wanted), c.minimum) << c.lengthMs;
    // A higher sequenceNeed means the sequence is kept longer when the budget forces some out.
    const std::vector<std::string> leastNeededFirst = {"Portrait Talk", "Cinematic", "Decay Flesh", "Dissipate", "Birth",
                                                       "Stand Alternate", "Spell Throw", "Death", "Attack - 2", "Walk Fast",
                                                       "Stand Ready"};
    // Neighbours may be equally needed, so the list proves only that the order never falls. The
    // strict comparisons below it pin two steps that must be real.
    for (size_t i = 1; i < leastNeededFirst.size(); ++i)
        EXPECT_LE(sequenceNeed(leastNeededFirst[i - 1]), sequenceNeed(leastNeededFirst[i])) << leastNeededFirst[i];
    EXPECT_LT(sequenceNeed("Birth"), sequenceNeed("Stand Alternate"));
    EXPECT_LT(sequenceNeed("Spell"), sequenceNeed("Death"));
}

// A strip of n vertices (n - 2 triangles) spanning `width` units in x, on one bone that moves up
// and back in every sequence; material materialId.
test::GeosetDesc strip(int32_t n, float width, float z = 0, uint32_t materialId = 0) {
    // strip(4, 9) has x at 0, 3, 6 and 9 with y alternating 0 and 1, and the triangles (0, 1, 2)
    // and (1, 2, 3).
    test::GeosetDesc g;
    for (int32_t v = 0; v < n; ++v) {
        // The lower bound of 1 avoids dividing by zero for a single vertex.
        g.vertices.push_back({width * static_cast<float>(v) / static_cast<float>(std::max(n - 1, 1)),
                              static_cast<float>(v % 2), z});
        g.normals.push_back({0, 0, 1});
        g.uvs.push_back({0, 0});
        g.vertexGroups.push_back(0);
    }
    // Written as t + 2 < n, so fewer than three vertices give no triangles. Indices are 16-bit,
    // which limits n to 65536.
    for (int32_t t = 0; t + 2 < n; ++t)
        g.indices.insert(g.indices.end(), {static_cast<uint16_t>(t), static_cast<uint16_t>(t + 1), static_cast<uint16_t>(t + 2)});
    g.matrixGroups = {{0}};
    g.materialId = materialId;
    return g;
}

std::shared_ptr<const MdxDocument> model(const std::vector<test::GeosetDesc>& geosets,
                                         const std::vector<test::SequenceDesc>& sequences) {
    int32_t last = 0;
    for (const test::SequenceDesc& s : sequences) last = std::max(last, s.end);
    // One track serves the whole timeline, with keys at 0 and at the latest end. The lower bound
    // of 1 keeps the two key times apart when there are no sequences.
    test::VectorTrack up{.keys = {{0, {0, 0, 0}}, {std::max(last, 1), {0, 0, 10}}}};
    return test::load(MdxBuilder()
                          .sequences(sequences)
                          .geosets(geosets)
                          .bones({{.name = "Root", .objectId = 0, .translation = up}})
                          .pivots({{0, 0, 0}})
                          .build());
}

struct Written {
    GameReadyImage image;
    test::ParsedMd3 md3;
    Md3CheckReport check;
};

Written build(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& o) {
    Written w{buildGameReadyMd3(document, o), {}, {}};
    // A refused export has no file to parse, so md3 and check stay at their defaults and a case
    // expecting failure may look only at the image.
    if (w.image.report.ok) {
        w.md3 = test::parseMd3(w.image.md3);
        w.check = checkMd3(w.image.md3);
    }
    return w;
}

bool said(const GameReadyReport& r, GameReadyAdjustment::Kind kind, const std::string& text) {
    return std::any_of(r.adjustments.begin(), r.adjustments.end(), [&](const GameReadyAdjustment& a) {
        return a.kind == kind && a.text.find(text) != std::string::npos;
    });
}

TEST(GameReadyBudget, CasesCheckedOnTheWrittenFiles) {
    using Kind = GameReadyAdjustment::Kind;
    // At 15 fps these want 900, 30 and 900 frames. The time from 62000 to 70000 belongs to no
    // sequence.
    const std::vector<test::SequenceDesc> minute = {{.name = "Birth", .start = 0, .end = 60000},
                                                    {.name = "Stand", .start = 60000, .end = 62000},
                                                    {.name = "Decay", .start = 70000, .end = 130000}};
    std::vector<test::GeosetDesc> many;
    // Each strip has 10 vertices and 8 triangles and lies at its own height, which later tells the
    // pieces of a packed surface apart.
    for (int i = 0; i < 40; ++i) many.push_back(strip(10, 1, static_cast<float>(i)));
    struct Case {
        const char* what;
        std::shared_ptr<const MdxDocument> document;
        std::function<void(GameReadyOptions&)> options;
        std::function<void(const Written&)> expect;
    } const cases[] = {
        {"frames under the budget", model({strip(4, 1)}, {{.name = "Walk", .start = 0, .end = 2000}}), {},
         [](const Written& w) {
             // Two seconds at 15 fps. The table's rate is 14.5, because 30 frames have 29
             // intervals over those two seconds.
             EXPECT_EQ(w.md3.frameCount, 30);
             EXPECT_TRUE(w.image.report.adjustments.empty());
             EXPECT_NE(w.image.animationCfg.find("0\t30\t30\t14.5\t// Walk"), std::string::npos) << w.image.animationCfg;
         }},
        {"frames over the budget", model({strip(4, 1)}, minute), {},
         [&](const Written& w) {
             // 900 + 30 + 900 frames: the two minutes cut to 497, Stand kept whole.
             EXPECT_EQ(w.md3.frameCount, 1024);
             EXPECT_TRUE(said(w.image.report, Kind::Frames, "1830 frames at 15 fps pass the frame budget of 1024"));
             const std::vector<GameReadySequenceFrames>& s = w.image.report.sequences;
             ASSERT_EQ(s.size(), 3u);
             // Stand's 30 frames leave 994 of the 1024, which is 497 for each of the long two.
             EXPECT_EQ(s[0].frameCount, 497);
             EXPECT_EQ(s[1].frameCount, 30);
             EXPECT_EQ(s[2].frameCount, 497);
             // The tables carry each sequence's real rate: 496 intervals over 60 seconds.
             EXPECT_NE(w.image.animationCfg.find("0\t497\t497\t8.267\t// Birth\n497\t30\t30\t14.5\t// Stand\n"
                                                 "527\t497\t497\t8.267\t// Decay\n"),
                       std::string::npos)
                 << w.image.animationCfg;
         }},
        {"a budget and rates of one's own", model({strip(4, 1)}, minute),
         [](GameReadyOptions& o) { o.frameBudget = 100, o.framesPerSecond = 30, o.minFramesPerSecond = 0.5; },
         [&](const Written& w) {
             // The least rate of 0.5 matters here: the minimums are 31 + 2 + 31 = 64 frames and
             // fit. At 5 fps they would be 301 + 11 + 301 = 613, and sequences would be left out
             // instead of thinned.
             EXPECT_EQ(w.md3.frameCount, 100);
             EXPECT_TRUE(said(w.image.report, Kind::Frames, "3660 frames at 30 fps pass the frame budget of 100"));
             // 1800, 60 and 1800 frames share 100 at a cap of 33, with one spare for a longer
             // sequence, so even the short Stand is cut.
             EXPECT_EQ(w.image.report.sequences[1].frameCount, 33);
         }},
        {"sequences left out rather than thinned below the least rate",
         model({strip(4, 1)}, {{.name = "Stand", .start = 0, .end = 2000},
                               {.name = "Birth", .start = 3000, .end = 33000},
                               {.name = "Death", .start = 34000, .end = 44000},
                               {.name = "Stand Work", .start = 45000, .end = 48000},
                               {.name = "Decay", .start = 49000, .end = 69000}}),
         [](GameReadyOptions& o) { o.frameBudget = 100; },
         [](const Written& w) {
             // At 5 fps the five need 330 frames: Decay (101) and Birth (151) go, the rest fit 100.
             const GameReadyReport& r = w.image.report;
             // The minimums are 11, 151, 51, 16 and 101. Without Decay they still come to 229;
             // without Birth as well they are 78, which fits, so nothing more goes.
             EXPECT_EQ(w.md3.frameCount, 100);
             ASSERT_EQ(r.leftOut.size(), 2u);
             EXPECT_EQ(r.leftOut[0].name, "Decay");
             EXPECT_EQ(r.leftOut[1].name, "Birth");
             EXPECT_TRUE(said(r, Kind::LeftOut, "need 330 frames, more than the frame budget of 100 holds; left out, the "
                                                "least needed first: \"Decay\" (101) and \"Birth\" (151)"));
             ASSERT_EQ(r.sequences.size(), 3u);
             for (const GameReadySequenceFrames& s : r.sequences) EXPECT_GE(s.framesPerSecond, 5.0) << s.name;
             // A plain common cap would give 30, 35 and 35 frames and put Death below its minimum.
             // It is held at 51, 50 intervals over 10 seconds, and the other two share the
             // remaining 49.
             EXPECT_EQ(r.sequences[1].frameCount, 51) << "Death at exactly 5 fps";
             EXPECT_EQ(w.image.animationCfg.find("Decay"), std::string::npos);
         }},
        {"the last sequence is thinned, not left out", model({strip(4, 1)}, {{.name = "Birth", .start = 0, .end = 60000}}),
         [](GameReadyOptions& o) { o.frameBudget = 10; },
         [](const Written& w) {
             // The minimum at 5 fps would be 301 frames, but leaving out the only sequence would
             // leave no animation, so the budget wins over the least rate.
             EXPECT_EQ(w.md3.frameCount, 10);
             EXPECT_TRUE(w.image.report.leftOut.empty());
         }},
        {"one huge surface", model({strip(999, 1)}, {{.name = "Long", .start = 0, .end = 66000}}), {},
         [](const Written& w) {
             // 999 vertices x 990 frames pass opengl2's zone: thinned to 600,000 / 999 frames.
             EXPECT_EQ(w.md3.frameCount, md3::kZoneVertexFrames / 999);
             EXPECT_TRUE(said(w.image.report, Kind::Zone, "vertex-frames a surface may have"));
         }},
        {"a hunk share", model({strip(999, 1), strip(999, 1, 1)}, {{.name = "Long", .start = 0, .end = 30000}}),
         [](GameReadyOptions& o) { o.memoryBudget = 8 << 20; },
         [](const Written& w) {
             // Recomputed from the written file's size and counts, so the budget is held against
             // the real result and not against the exporter's own estimate.
             const md3::HunkUse use = md3::hunkUse(static_cast<int64_t>(w.image.md3.size()), w.md3.frameCount, 0, 2,
                                                   w.image.report.vertexCount, w.image.report.triangleCount, 0);
             EXPECT_LE(use.peak(), 8 << 20);
             // One more frame adds 2 * 999 vertices of 8 bytes to the file. That this passes the
             // budget while the written count fits shows no frame was given up needlessly.
             EXPECT_GT(md3::hunkUse(static_cast<int64_t>(w.image.md3.size()) + 2 * 999 * 8, w.md3.frameCount + 1, 0, 2,
                                    w.image.report.vertexCount, w.image.report.triangleCount, 0)
                           .peak(),
                       8 << 20)
                 << "the largest count that fits";
             EXPECT_TRUE(said(w.image.report, Kind::Memory, "more than the memory budget of 8 MB"));
         }},
        {"many small surfaces of one material", model(many, {{.name = "Stand", .start = 0, .end = 1000}}), {},
         [](const Written& w) {
             // Packed only as far as skins need: nine pieces join the first surface.
             EXPECT_EQ(w.md3.surfaces.size(), 32u);
             // Forty surfaces are eight too many, so the first takes eight more pieces: 9 * 10
             // vertices, with the other 31 left alone.
             EXPECT_EQ(w.md3.surfaces[0].vertexCount, 90);
             // Each geoset lies at its own height: a triangle whose corners differ in z was
             // indexed into the wrong piece.
             std::vector<int> heights;
             for (const auto& t : w.md3.surfaces[0].triangles) {
                 const int16_t z = w.md3.surfaces[0].at(0, t[0])[2];
                 EXPECT_EQ(w.md3.surfaces[0].at(0, t[1])[2], z);
                 EXPECT_EQ(w.md3.surfaces[0].at(0, t[2])[2], z);
                 heights.push_back(z);
             }
             // std::unique drops only neighbouring repeats, so the heights must be sorted before
             // the distinct ones are counted.
             std::sort(heights.begin(), heights.end());
             EXPECT_EQ(std::unique(heights.begin(), heights.end()) - heights.begin(), 9);
             // Packing must neither lose nor repeat a triangle, so the total is that of the 40
             // separate strips.
             EXPECT_EQ(w.image.report.triangleCount, 40 * 8);
             EXPECT_TRUE(said(w.image.report, Kind::Surfaces, "40 surfaces pass the 32"));
         }},
        {"many surfaces of their own shaders stay apart", model(many, {{.name = "Stand", .start = 0, .end = 1000}}),
         [](GameReadyOptions& o) {
             // Indices 34 to 39 wrap to shaders 0 to 5, so 40 geosets name 34 different shaders.
             for (int i = 0; i < 40; ++i) o.geosetShaders.push_back("models/m/s" + std::to_string(i % 34) + ".tga");
         },
         [](const Written& w) {
             EXPECT_EQ(w.md3.surfaces.size(), 34u) << "six pairs share a shader";
             // Surfaces with different shaders cannot be merged, so the count stays above 32 and
             // is reported as a warning instead.
             EXPECT_NE(w.image.report.warnings.back().text.find("34 surfaces"), std::string::npos);
         }},
        {"larger than 512 units", model({strip(4, 2000)}, {{.name = "Stand", .start = 0, .end = 1000}}), {},
         [](const Written& w) {
             // Scaling has to come before the conversion to 16 bits; with the right scale no
             // coordinate is left to clamp.
             EXPECT_EQ(w.image.report.clampedValues, 0);
             EXPECT_TRUE(said(w.image.report, Kind::Scale, "scaled by 0.2559"));
             // Vertex 3 is the far end, at x = 2000. The largest 16-bit coordinate is 32767 / 64,
             // about 511.98 units, and 511.98 / 2000 cut to four places is 0.2559. The stored
             // value is 32755, just inside the range.
             EXPECT_EQ(w.md3.surfaces[0].at(0, 3)[0], static_cast<int16_t>(2000 * 0.2559 * 64));
         }},
        {"no surfaces", model({}, {{.name = "Stand", .start = 0, .end = 1000}}), {},
         [](const Written& w) {
             // The exporter refuses what the checker lets load: a model without surfaces yields an
             // error and no bytes.
             EXPECT_FALSE(w.image.report.ok);
             EXPECT_NE(w.image.report.error.find("nothing to draw"), std::string::npos) << w.image.report.error;
             EXPECT_TRUE(w.image.md3.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameReadyOptions o;
        if (c.options) c.options(o);
        const Written w = build(c.document, o);
        c.expect(w);
        // The case's own expectations run first, so a refused export is still judged; only the
        // check of the written file is skipped.
        if (!w.image.report.ok) continue;
        // Warnings are allowed, since a case such as the 34 surfaces ends with one by design.
        // Anything worse means the exporter wrote a file its own checker objects to.
        for (const Md3Finding& f : w.check.findings)
            if (f.severity != Md3Severity::Warning) ADD_FAILURE() << f.message;
    }
}

// The scale fits what is drawn: a part hidden far away changes nothing, and a sequence whose drawn
// positions alone reach past the MD3's range is clamped rather than shrinking the model, unless
// the whole model is fitted.
TEST(GameReadyScale, FromWhatIsDrawn) {
    using Kind = GameReadyAdjustment::Kind;
    // A strip 10 units wide and 1 tall; in "Dissipate" its bone rises 1000 units. Geoset 1, 3000
    // units away and 500 tall, is hidden in every sequence.
    const auto unit = [](std::vector<test::SequenceDesc> sequences) {
        test::GeosetDesc near = strip(4, 10), far = strip(4, 10);
        // strip() lays its height of 1 along y. Swapping y and z stands the near part upright, so
        // that its z height is 1.
        for (auto& v : near.vertices) std::swap(v[1], v[2]);
        // Adds 3000 to x and turns y's 0 or 1 into a z of 0 or 500. If this part counted, its
        // reach of 3010 units would force a scale of about 0.17.
        for (auto& v : far.vertices) v[0] += 3000, v[2] = v[1] * 500;
        test::ScalarTrack hidden{.interpolation = 0};
        // An alpha of 0 is keyed at the start of each sequence, so none depends on a key outside
        // its own time range.
        for (const auto& s : sequences) hidden.keys.push_back({s.start, {0}});
        // The keys sit on the start and end of "Dissipate", so the rise belongs to that sequence.
        test::VectorTrack rise{.keys = {{2000, {0, 0, 0}}, {3000, {0, 0, 1000}}}};
        return test::load(MdxBuilder()
                              .sequences(sequences)
                              .geosets({near, far})
                              .geosetAnimations({{.geosetId = 1, .alpha = hidden}})
                              .bones({{.name = "Root", .objectId = 0, .translation = rise}})
                              .pivots({{0, 0, 0}})
                              .build());
    };
    const test::SequenceDesc stand{.name = "Stand", .start = 0, .end = 1000}, dissipate{.name = "Dissipate", .start = 2000, .end = 3000};
    struct Case {
        const char* what;
        std::vector<test::SequenceDesc> sequences;
        std::function<void(GameReadyOptions&)> options;
        // The near part reaches 1001 units at the top of the rise, and 511.98 / 1001 gives 0.5114.
        // A height of 2 for a standing pose 1 unit tall gives 2.0, which takes the rise further
        // out of range, so that row is clamped too.
        double scale;
        bool clamped;  // "Dissipate" named as clamped
    } const cases[] = {
        {"the hidden part sizes nothing", {stand}, {}, 1.0, false},
        {"one sequence reaching far is clamped", {stand, dissipate}, {}, 1.0, true},
        {"unless the whole model is fitted", {stand, dissipate}, [](GameReadyOptions& o) { o.fitWholeModel = true; }, 0.5114, false},
        {"without a standing sequence the whole model is", {dissipate}, {}, 0.5114, false},
        {"a height of what the standing pose draws", {stand, dissipate}, [](GameReadyOptions& o) { o.height = 2; }, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameReadyOptions o;
        if (c.options) c.options(o);
        const GameReadyImage image = buildGameReadyMd3(unit(c.sequences), o);
        const GameReadyReport& r = image.report;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.scale, c.scale, 1e-4);
        // Compared in both directions: a clamped sequence must be named, and a fitted model must
        // not claim that one was.
        EXPECT_EQ(said(r, Kind::Clamped, "\"Dissipate\" reaches"), c.clamped);
        // The note is expected only when the model is shrunk to fit; enlarging it to a requested
        // height does not produce one.
        EXPECT_EQ(said(r, Kind::Scale, "scaled by"), c.scale < 1 && c.scale != 2.0);
        // Clamping what is hidden, or what the fit chose to clamp, warns of nothing.
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().text;
    }
}

}  // namespace
}  // namespace tess
