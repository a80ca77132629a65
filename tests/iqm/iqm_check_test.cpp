/*
 * Builds a small well-formed IQM file, spoils it in one way per case and expects the checker to
 * report exactly that fault, then holds frame tables against a file of three frames. A case may
 * change the model before it is written, the bytes afterwards, or both. The bytes go from written
 * to checkIqm, and the report is searched by severity and code. checkFrameTable adds its findings
 * to a report that already exists, so each table works on its own copy.
 */
#include "iqm/iqm_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "io/little_endian.h"
#include "iqm/iqm_format.h"
#include "iqm/iqm_writer.h"
#include "tests/iqm/iqm_fixture.h"

namespace tess {
namespace {

// A writer error marks the test as failed but does not stop it, because a function that returns a
// value cannot use ASSERT; the caller goes on with whatever bytes there are.
std::vector<uint8_t> written(const iqm::Model& m) {
    iqm::WrittenImage image = iqm::writeImage(m);
    EXPECT_TRUE(image.error.empty()) << image.error;
    return std::move(image.bytes);
}

// Overwrites four bytes in place, so the file keeps its length and every other offset stays valid.
// The plain numbers passed as positions below are fields of the IQM header.
void patch(std::vector<uint8_t>& b, uint64_t at, uint32_t v) { le::putU32(b.data() + at, v); }

// Severity and code must match in the same finding; further findings beside it do not matter,
// since one change can break several rules.
bool found(const IqmCheckReport& r, CheckSeverity severity, const std::string& code) {
    return std::any_of(r.findings.begin(), r.findings.end(), [&](const CheckFinding& f) { return f.severity == severity && f.code == code; });
}

std::string codes(const IqmCheckReport& r) {
    std::string out;
    for (const CheckFinding& f : r.findings) out += f.code + " ";
    return out;
}

TEST(IqmCheck, PredictsWhatTheEngineRefusesOrGetsWrong) {
    using S = CheckSeverity;
    const struct {
        const char* code;
        S severity;
        std::function<void(iqm::Model&)> model;              // changes to the model before it is written
        std::function<void(std::vector<uint8_t>&)> bytes;     // changes to the file after
    } cases[] = {
        {"short-file", S::Fatal, {}, [](auto& b) { b.resize(100); }},
        {"wrong-version", S::Fatal, {}, [](auto& b) { patch(b, 16, 1); }},
        {"end-outside-file", S::Fatal, {}, [](auto& b) { patch(b, 20, static_cast<uint32_t>(b.size() + 1)); }},
        {"size-mismatch", S::Warning, {}, [](auto& b) { b.resize(b.size() + 4); }},
        {"too-many-joints", S::Fatal, {}, [](auto& b) { patch(b, 68, 129); }},
        {"too-many-vertices", S::Fatal,
         [](iqm::Model& m) { m.meshes[0].vertices.resize(1000, m.meshes[0].vertices[0]); }, {}},
        {"missing-tangents", S::Fatal, {},
         [](auto& b) { patch(b, iqm::readHeader(b).vertexArrayOffset + 3 * iqm::kVertexArraySize, iqm::kCustom); }},
        {"triangle-index-outside", S::Fatal, {}, [](auto& b) { patch(b, iqm::readHeader(b).triangleOffset, 7); }},
        {"text-without-end", S::Fatal, {},
         [](auto& b) { const iqm::Header h = iqm::readHeader(b); b[h.textOffset + h.textCount - 1] = 'x'; }},
        {"poses-joints", S::Fatal, {}, [](auto& b) { patch(b, 76, 1); }},
        {"frames-outside-file", S::Fatal, {}, [](auto& b) { patch(b, 100, static_cast<uint32_t>(b.size() - 2)); }},
        {"blend-index-outside", S::Fatal, {},
         [](auto& b) { b[iqm::readVertexArray(b, iqm::readHeader(b).vertexArrayOffset + 4 * iqm::kVertexArraySize).offset] = 5; }},
        {"blend-weight-sum", S::Wrong, [](iqm::Model& m) { m.meshes[0].vertices[1].blendWeights[0] = 128; }, {}},
        {"parent-after-joint", S::Wrong, {}, [](auto& b) { patch(b, iqm::readHeader(b).jointOffset + 4, 1); }},
        {"bounds-miss-vertices", S::Wrong, [](iqm::Model& m) { for (iqm::Bounds& x : m.bounds) x = {}; }, {}},
        {"tag-scaled", S::Wrong,
         [](iqm::Model& m) {
             // The name makes the arm a tag. Poses lie frame by frame with two joints each, so the
             // arm's are entries 1, 3 and 5.
             m.joints[1].name = "tag_weapon";
             for (uint32_t f = 0; f < m.frameCount; ++f) m.poses[2 * f + 1].scale[1] = 2;
         },
         {}},
        {"no-meshes", S::Wrong, [](iqm::Model& m) { m.meshes.clear(); }, {}},
        // Poses cost 40 bytes per joint and frame whether or not their channels are stored.
        {"hunk-opengl1", S::Fatal,
         [](iqm::Model& m) {
             // One pose per joint, and no bounds, as those are stored per frame too. The frame
             // count is then patched to 2,000,000 in the file: 2 joints x 40 bytes x 2,000,000
             // frames is 160,000,000 bytes.
             m.frameCount = 1;
             m.poses.resize(2);
             m.bounds.clear();
         },
         [](auto& b) { patch(b, 92, 2'000'000); }},
    };
    for (const auto& c : cases) {
        iqm::Model m = test::smallIqm();
        if (c.model) c.model(m);
        std::vector<uint8_t> b = written(m);
        if (c.bytes) c.bytes(b);
        const IqmCheckReport r = checkIqm(b);
        EXPECT_TRUE(found(r, c.severity, c.code)) << c.code << ": found " << codes(r);
        // Only a fatal finding may stop the file from loading; the Wrong and Warning cases must
        // still load.
        EXPECT_EQ(r.loads(), c.severity != S::Fatal) << c.code << ": found " << codes(r);
    }
}

TEST(IqmCheck, FindsFramesAFrameTableAsksForPastTheEnd) {
    IqmCheckReport r = checkIqm(written(test::smallIqm()));  // 3 frames
    ASSERT_TRUE(r.clean());
    // 25 player lines: BOTH_ at 0, TORSO_ at 1.., LEGS_ from 8 on the shared timeline, which the game
    // moves back by 8 - 1 = 7.
    std::string cfg = "sex m\nheadoffset 0 0 0\nfootsteps normal\n// deaths\n";
    for (int a = 0; a < 25; ++a) {
        const int first = a < 6 ? 0 : a < 13 ? 1 : 8;
        cfg += std::to_string(first) + " " + (a == 15 ? "3" : "1") + " 0 15\n";  // LEGS_RUN: 3 frames from 1
    }
    const struct {
        FrameTableKind kind;
        std::string table;
        bool past;
    } cases[] = {
        {FrameTableKind::PlayerLower, cfg, true},   // LEGS_RUN reaches frame 3
        {FrameTableKind::PlayerUpper, cfg, false},  // no torso line passes frame 1
        {FrameTableKind::Sequences, "// first frame, ...\n0\t3\t3\t15\t// Stand\n", false},
        {FrameTableKind::Sequences, "0\t2\t2\t15\t// Stand\n2\t2\t0\t15\t// Death\n", true},
        {FrameTableKind::FrameGroups, "0 3 15 1 // Stand\n", false},
    };
    for (const auto& c : cases) {
        IqmCheckReport checked = r;
        checkFrameTable(checked, c.table, c.kind, "the table");
        // Compared for equality, so a table that fits must also stay free of the finding.
        EXPECT_EQ(found(checked, CheckSeverity::Fatal, "frames-past-end"), c.past) << c.table;
    }
}

}  // namespace
}  // namespace tess
