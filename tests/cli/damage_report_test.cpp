// Damage is said wherever the reader finds it: single-field mutants of a generated model (a chunk
// size one too large, counts three too small, a record three bytes short, a key count one too
// large, damage inside chunks passed over) each give a damage warning, and --strict exits 7. A
// chunk walk that loses its way goes on at the next chunk, so the skeleton behind it is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "model/model_file.h"
#include "tests/support/cli_runner.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

GeosetDesc quad(float z) {
    return {.vertices = {{0, 0, z}, {1, 0, z}, {0, 1, z}, {1, 1, z}},
            .normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
            .uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
            .indices = {0, 1, 2, 1, 3, 2},
            .vertexGroups = {0, 0, 1, 1},
            .matrixGroups = {{0}, {1}}};
}

std::vector<uint8_t> model() {
    const QuaternionTrack turn{.interpolation = 1,
                               .keys = {{.time = 0, .value = {0, 0, 0, 1}}, {.time = 500, .value = {0, 0, 1, 0}}}};
    ByteWriter bindPoses;
    bindPoses.u32(2).zeros(96);
    return MdxBuilder()
        .model("Mutant")
        .sequences({{.name = "Stand", .start = 0, .end = 1000}})
        .materials({{.layers = {{.textureId = 0, .alphaTrack = ScalarTrack{.keys = {{.time = 0, .value = {1}}}}}}}})
        .textures({{.path = "Textures\\Mutant.blp"}})
        .geosets({quad(0), quad(1), quad(2)})
        .geosetAnimations({{.geosetId = 0, .alpha = ScalarTrack{.keys = {{.time = 0, .value = {1}}}}}})
        .bones({{.name = "Root", .objectId = 0, .rotation = turn}, {.name = "Arm", .objectId = 1, .parentId = 0, .rotation = turn}})
        .helpers({{.name = "Aim", .objectId = 2, .parentId = 1}})
        .attachments(std::vector<AttachmentDesc>{{.node = {.name = "Weapon Ref", .objectId = 3, .parentId = 1}}})
        .pivots({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}})
        .chunk("PRE2", ByteWriter().u32(20).zeros(16).take())
        .chunk("BPOS", bindPoses.take())
        .build();
}

// The offset of the nth occurrence of a tag.
size_t at(const std::vector<uint8_t>& b, std::string_view tag, int nth = 0) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(i)) && nth-- == 0) return i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

void add(std::vector<uint8_t>& b, size_t offset, int32_t delta) {
    uint32_t v = uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 | uint32_t{b[offset + 3]} << 24;
    v += static_cast<uint32_t>(delta);
    for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

class DamageReports : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tess_damage_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DamageReports, SingleFieldMutantsAreReportedAndStrictFails) {
    const std::vector<uint8_t> original = model();
    struct Mutant {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> mutate;
        std::string said;  // part of the damage warning
    };
    const auto geosetRecord = [&](int n) {  // the size field of geoset record n
        size_t p = at(original, "GEOS") + 8;
        for (int i = 0; i < n; ++i) p += uint32_t{original[p]} | uint32_t{original[p + 1]} << 8;
        return p;
    };
    const Mutant mutants[] = {
        {"GEOS size + 1", [&](auto& b) { add(b, at(b, "GEOS") + 4, 1); }, "the next chunk found is GEOA"},
        {"VRTX count - 3", [&](auto& b) { add(b, at(b, "VRTX") + 4, -3); }, "geoset 0"},
        {"geoset record size - 3", [&](auto& b) { add(b, geosetRecord(1), -3); }, "geoset 1 runs 3 bytes past"},
        {"rotation key count + 1", [&](auto& b) { add(b, at(b, "KGRT", 1) + 4, 1); }, "counts larger than its records hold"},
        {"NRMS count - 1", [&](auto& b) { add(b, at(b, "NRMS", 2) + 4, -1); }, "geoset 2's NRMS counts 3 where 4 belong"},
        {"GNDX count + 3", [&](auto& b) { add(b, at(b, "GNDX") + 4, 3); }, "GNDX counts 7"},
        {"MATS count - 1", [&](auto& b) { add(b, at(b, "MATS", 1) + 4, -1); }, "MATS counts 1"},
        {"UVBS count + 1", [&](auto& b) { add(b, at(b, "UVBS") + 4, 1); }, "UVBS counts 5"},
        {"layer size + 4", [&](auto& b) { add(b, at(b, "LAYS") + 8, 4); }, "a material's layer list has"},
        {"alpha key count + 1", [&](auto& b) { add(b, at(b, "KGAO") + 4, 1); }, "geoset animation 0 runs"},
        {"helper size - 3", [&](auto& b) { add(b, at(b, "HELP") + 8, -3); }, "HELP"},
        {"PRE2 record size + 1", [&](auto& b) { add(b, at(b, "PRE2") + 8, 1); }, "PRE2 has a record"},
        {"BPOS count larger than its chunk", [&](auto& b) { add(b, at(b, "BPOS") + 8, 5); }, "BPOS counts 7 bind poses"},
        {"PIVT size - 3", [&](auto& b) { add(b, at(b, "PIVT") + 4, -3); }, "PIVT holds 45 bytes"},
    };
    const std::string clean = (dir / "clean.mdx").string();
    std::ofstream(clean, std::ios::binary).write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    const CliResult control = runCli({"--info", "--strict", clean});
    ASSERT_EQ(control.code, 0) << control.err;
    ASSERT_EQ(control.err, "");
    for (const Mutant& m : mutants) {
        SCOPED_TRACE(m.what);
        std::vector<uint8_t> bytes = original;
        m.mutate(bytes);
        const std::string path = (dir / "mutant.mdx").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const CliResult r = runCli({"--info", "--strict", path});
        EXPECT_EQ(r.code, 7);
        EXPECT_NE(r.err.find(m.said), std::string::npos) << r.err;
    }
}

// A chunk size one too large once hid every chunk behind it (the skeleton vanished): now the
// walk goes on at the next chunk and the nodes are read from where they stand.
TEST_F(DamageReports, AChunkWalkThatLosesItsWayGoesOnAtTheNextChunk) {
    std::vector<uint8_t> bytes = model();
    const MdxLoad before = readModelFile(bytes);
    for (int delta : {1, -3}) {
        SCOPED_TRACE(delta);
        std::vector<uint8_t> damaged = bytes;
        add(damaged, at(damaged, "GEOS") + 4, delta);
        const MdxLoad after = readModelFile(damaged);
        EXPECT_GE(after.report.damageCount, 1u);
        EXPECT_EQ(after.document->nodes.size(), before.document->nodes.size());
        EXPECT_EQ(after.document->attachments.size(), before.document->attachments.size());
        EXPECT_EQ(after.document->geosetAnimations.size(), before.document->geosetAnimations.size());
        EXPECT_EQ(after.document->nodes[1].pivot[2], 1.0f);
    }
}

}  // namespace
}  // namespace tess::test
