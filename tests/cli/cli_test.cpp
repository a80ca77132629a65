/*
 * Runs the converter on small models built in memory and checks the exit status, both output
 * streams and the files it leaves. Most tests write a model into the fixture's folder, pass
 * command lines to runCli and compare its result; a few start the built program or outside tools
 * through a shell. The expected counts follow from the builders: at 15 frames per second, 1000 ms
 * give 15 frames and 100 ms give 1. Steps within a test share its folder, so later ones often rely
 * on what earlier ones wrote, and their order matters.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "cli/cli.h"
#include "image/texture_image.h"
#include "io/file_io.h"
#include "tests/support/blp_writer.h"
#include "tests/support/cli_runner.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

using Result = CliResult;

// Runs a shell command and returns its standard output and exit status.
std::pair<std::string, int> shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A status of -1 cannot be confused with a real exit status, which is 0 to 255.
    if (!pipe) return {"", -1};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    // The output has been read to its end by now. Closing earlier could stop a command that is
    // still writing; pclose then waits for it and returns a packed status that the macros below
    // take apart.
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1, so it fails a
    // comparison with 0 or with an expected error.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A square of two triangles wound the same way. x moves its first corner alone, so a large x puts
// exactly one vertex of each quad out of range.
GeosetDesc quad(float x) {
    GeosetDesc g;
    g.vertices = {{x, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    g.indices = {0, 1, 2, 1, 3, 2};
    g.vertexGroups = {0, 0, 0, 0};
    g.matrixGroups = {{0}};
    return g;
}

// Three equal geosets give 3 surfaces, and the two sequences give 15 frames and 1 (100 ms * 15 /
// 1000 = 1.5, of which 1 counts). The name "Spin Fast" has a space, so choosing a sequence by name
// is tried with one. Without sequences the model has just its bind pose.
std::vector<uint8_t> smallModel(bool withSequences = true, float x = 0) {
    MdxBuilder b;
    b.model("Crate");
    if (withSequences)
        b.sequences({{.name = "Stand", .start = 0, .end = 1000}, {.name = "Spin Fast", .start = 2000, .end = 2100}});
    b.geosets({quad(x), quad(x), quad(x)});
    b.bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}});
    return b.build();
}

// The small model with a look and attachment points. Ids that point at nothing are there on
// purpose: geoset 2's material 5, material 1's texture 7, and an unknown filter mode 9.
std::vector<uint8_t> smallModelWithLook() {
    // The first quad keeps material 0. With two materials in the model, 1 is the last valid index.
    GeosetDesc second = quad(0), third = quad(0);
    second.materialId = 1;
    third.materialId = 5;
    // The one layer with both tracks, which --info shows as KMTF for the texture id and KMTA for
    // alpha. Its fixed values, texture 0 and alpha 0.5, differ from what the tracks hold at some
    // keys, so the output shows that the fixed ones are printed.
    const LayerDesc skin{.filterMode = 2, .shadingFlags = 0x11, .textureId = 0, .alpha = 0.5f,
                         .textureIdTrack = IntegerTrack{.keys = {{0, {0}}, {500, {1}}}},
                         .alphaTrack = ScalarTrack{.keys = {{0, {1}}}}};
    MdxBuilder b;
    b.model("Crate");
    b.sequences({{.name = "Stand", .start = 0, .end = 1000}, {.name = "Spin Fast", .start = 2000, .end = 2100, .nonLooping = 1}});
    b.materials({{.priorityPlane = 2, .flags = 0x10, .layers = {{.filterMode = 0, .textureId = 1}, skin}},
                 {.layers = {{.filterMode = 9, .textureId = 7}}}});
    // Each texture is a replaceable id and a path. The second has id 1 and an empty path, so its
    // name has to come from the id.
    b.textures({{0, "crate.blp"}, {1, ""}});
    b.geosets({quad(0), second, third});
    b.bones({{.name = "Root", .objectId = 0}});
    // "Origin Ref " ends in a space on purpose: --info must print the name unchanged, while the
    // tag made from it is tag_origin. "Hand" is given no parent, which shows as -1.
    b.attachments({{.node = {.name = "Origin Ref ", .objectId = 1, .parentId = 0}},
                   {.node = {.name = "Hand", .objectId = 2}, .attachmentId = 1,
                    .visibility = ScalarTrack{.keys = {{0, {1}}, {500, {0}}}}}});
    // One pivot for each object id, in order: Root 0, the first attachment 1 and Hand 2. A new
    // node needs its pivot here as well.
    b.pivots({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
    return b.build();
}

// Each test works in a folder named after the process and the test, made empty before it and
// removed after it. Unlike a fixture with a ready model, it holds nothing until the test calls
// file().
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tess_cli_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir / name;
        // The unnamed stream closes at the end of the statement, so the bytes are written out
        // before the program opens the path.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    fs::path dir;
};

// By default the MD3 beside the model is one that its own check passes; --plain gives the window's.
TEST_F(Cli, ConvertsBesideTheInputByDefault) {
    const std::string model = file("crate.mdx", smallModel());
    const fs::path md3 = dir / "crate.md3";
    // Without a choice of sequence the export takes the first one: 15 frames in 1 sequence, not
    // the 16 that both would give.
    Result r = runCli({model});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Wrote " + md3.string() + " (game-ready): 3 surfaces, 15 frames in 1 sequence, ", 0), 0u) << r.out;
    r = runCli({"--check", md3.string()});
    EXPECT_EQ(r.code, 0) << r.out;
    // Given a model in place of an MD3, --check judges what the same options would export, so it
    // must agree with the check of the written file.
    EXPECT_EQ(runCli({"--check", model}).code, 0);

    // Writes over the game-ready crate.md3 from above. The check of that path a few lines on
    // therefore sees the plain file and has to fail.
    r = runCli({model, "--plain"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole line is compared, with the size taken from the file on disk, so the reported byte
    // count must be the real one.
    EXPECT_EQ(r.out, "Wrote " + md3.string() + ": 3 surfaces, 15 frames, " + std::to_string(fs::file_size(md3)) + " bytes\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runCli({"--check", md3.string()}).code, cli::kExitCheckFailed) << "no normals or bounds";
    EXPECT_EQ(runCli({"--check", "--plain", model}).code, cli::kExitCheckFailed);
}

TEST_F(Cli, ChoosesSequencesAndGeosets) {
    const std::string model = file("crate.mdx", smallModel());
    const std::string out = (dir / "o.md3").string();
    // A well-formed choice that the model lacks, such as sequence 2 or geoset 3, has its own
    // status; text that is no index or range is a usage error. Indices start at 0 and ranges
    // include both ends, so " 1-2 " picks two geosets, and the spaces around it are ignored.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string expect;  // in the summary or in the error
    } cases[] = {
        {{"--sequence", "Spin Fast"}, 0, "3 surfaces, 1 frame,"},
        {{"--sequence", "1", "--geosets", "0,2"}, 0, "2 surfaces, 1 frame,"},
        {{"--geosets", " 1-2 "}, 0, "2 surfaces, 15 frames,"},
        {{"--sequence", "2"}, cli::kExitUnknownChoice, "there is no sequence 2 (the model has 2, 0 to 1)"},
        {{"--sequence", "Walk"}, cli::kExitUnknownChoice, "no sequence named \"Walk\"; the model has: \"Stand\", \"Spin Fast\""},
        {{"--geosets", "0,3"}, cli::kExitUnknownChoice, "there is no geoset 3 (the model has 3, 0 to 2)"},
        {{"--geosets", "2-1"}, cli::kExitUsage, "\"2-1\" is not an index or a range"},
        {{"--geosets", "a"}, cli::kExitUsage, "\"a\" is not an index"},
        {{"--geosets", ""}, cli::kExitUsage, "error: --geosets must not be empty\n"},
    };
    for (const auto& c : cases) {
        // The options under test come after a fixed start, so a row holds just an option and its
        // value. Each row needs both, because the failure message reads args[1].
        std::vector<std::string> args = {model, "-o", out, "--plain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = runCli(args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << ": " << r.err;
        // Success is described on standard output and failure on the error stream, so the status
        // decides which one is searched.
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.expect), std::string::npos) << r.out << r.err;
    }
}

TEST_F(Cli, ShaderAndStaticModelsAndClampedValues) {
    const std::string statics = file("static.mdx", smallModel(false));
    Result r = runCli({statics, "--plain", "--shader", "models/crate.tga"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("3 surfaces, 1 frame,"), std::string::npos);
    EXPECT_NE(r.err.find("no sequences; its bind pose was exported as one static frame"), std::string::npos);
    // The bind pose is exported as a frame, but it is not a sequence: even index 0 is an unknown
    // choice here.
    EXPECT_EQ(runCli({statics, "--plain", "--sequence", "0"}).code, cli::kExitUnknownChoice);
    // One character over the limit of 63: the export still succeeds and warns. The next run uses
    // exactly 63 and must not warn, which pins the limit from both sides.
    r = runCli({statics, "--plain", "--shader", std::string(64, 's')});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("64 characters, more than the 63 an MD3 holds"), std::string::npos) << r.err;
    r = runCli({statics, "--plain", "--shader", std::string(63, 's')});
    EXPECT_EQ(r.err.find("an MD3 holds"), std::string::npos) << "63 fit: " << r.err;

    const std::string huge = file("huge.mdx", smallModel(true, 1000));
    // Sequence 1 has a single frame, so the count can be worked out by hand: 3 geosets * 1 vertex
    // at x = 1000 * 1 frame = 3 values out of range. With Stand the 15 frames would raise it.
    r = runCli({huge, "--plain", "--sequence", "1"});
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("3 coordinate values lie beyond"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(without --plain the model is scaled to fit)"), std::string::npos) << r.err;
}

TEST_F(Cli, UnreadableInputSaysWhy) {
    MdxBuilder newer;
    newer.version(1300);
    // Covers input that is no MDX at all, is empty, has a version that is not read, or lacks the
    // version chunk. For the last one noHeader leaves out the builder's own start, so the tag can
    // be written by hand without a version after it.
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string expect;
    } cases[] = {
        {"text.mdx", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "is not an MDX file"},
        {"empty.mdx", {}, "is empty, not an MDX file"},
        {"newer.mdx", newer.build(), "is MDX version 1300; versions 800, 900, 1000, 1100 and 1200 are read"},
        {"noversion.mdx", MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).chunk("FAFX", {1, 2, 3, 4}).build(),
         "starts like an MDX file, but has no VERS chunk to say its version"},
    };
    for (const auto& c : cases) {
        const std::string path = file(c.name, c.bytes);
        // Reading for --info and reading for conversion must refuse the same input with the same
        // status and reason.
        for (bool info : {false, true}) {
            const Result r = info ? runCli({"--info", path}) : runCli({path});
            EXPECT_EQ(r.code, cli::kExitBadInput) << c.name;
            EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.name << ": " << r.err;
        }
    }
    // A file that cannot be read at all: the system's reason, with the path.
    const std::string nothing = (dir / "nothing.mdx").string();
    const Result r = runCli({nothing});
    EXPECT_EQ(r.code, cli::kExitBadInput);
    // Compared in full, so no second message or usage text may follow the error.
    EXPECT_EQ(r.err, "tessaline-convert: error: cannot read " + nothing + ": No such file or directory\n");
}

// Input the reader can still make sense of is converted, and the warning says what it met.
TEST_F(Cli, DamagedOrReorderedInputWarnsAndSaysWhere) {
    std::vector<uint8_t> cut = smallModel();
    cut.resize(cut.size() - 40);
    // Puts an INFO chunk between the file's tag and the version chunk. The builder's own header
    // has to be off, or its version chunk would come first and nothing would be out of order.
    const std::vector<uint8_t> reordered =
        MdxBuilder().noHeader().raw({'M', 'D', 'L', 'X'}).chunk("INFO", {1, 2, 3, 4}).raw(MdxBuilder::versChunk()).model("Crate").build();
    const struct {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string expect;
    } cases[] = {
        {"cut.mdx", cut, " ends early (what starts at byte "},
        {"reordered.mdx", reordered, " keeps its chunks in an unusual order; they were found by their sizes\n"},
    };
    for (const auto& c : cases) {
        const std::string path = file(c.name, c.bytes);
        // --info is enough here, as the warnings come from reading the model. The status stays 0
        // because --strict is not given.
        const Result r = runCli({"--info", path});
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        // The path is part of the text searched for, so the warning must name the right input. For
        // the cut model the expected text stops before the byte position, which depends on the
        // builder's layout.
        EXPECT_NE(r.err.find("warning: " + path + c.expect), std::string::npos) << c.name << ": " << r.err;
    }
}

// -o's missing folders are made, as --out-dir's are, and go again when nothing could be written.
TEST_F(Cli, OutputFoldersAreMadeAndAFailedWriteKeepsNothing) {
    const std::string model = file("crate.mdx", smallModel());
    // Two folder levels are absent, so making just the last one would not be enough.
    Result r = runCli({model, "-o", (dir / "new" / "deeper" / "x.md3").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "new" / "deeper" / "x.md3"));

    const std::string under = (dir / "crate.mdx" / "x.md3").string();
    r = runCli({model, "-o", under});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    // The message names crate.mdx, the file that stands where a folder is needed, and not the
    // x.md3 below it.
    EXPECT_EQ(r.err, "tessaline-convert: error: cannot write " + model + ": Not a directory\n");
    r = runCli({model, "--sequence", "9", "-o", (dir / "unused" / "x.md3").string()});
    EXPECT_EQ(r.code, cli::kExitUnknownChoice);
    EXPECT_FALSE(fs::exists(dir / "unused")) << "a folder made for an output that never came";
    // Relies on the folder "new" from the first run: -o naming an existing folder is an error, not
    // a request to write into it.
    r = runCli({model, "-o", (dir / "new").string()});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_EQ(r.err, "tessaline-convert: error: cannot write " + (dir / "new").string() + ": Is a directory\n");
}

TEST_F(Cli, InfoAsTextAndJson) {
    const std::string model = file("crate.mdx", smallModelWithLook());
    Result r = runCli({"--info", model});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Model: Crate\n"), std::string::npos);
    EXPECT_NE(r.out.find("Sequences: 2 (frames at 15 per second)\n"), std::string::npos) << r.out;
    // The pattern leaves column widths open but fixes the order: index, name, start, end, frames,
    // looping. "Spin Fast" is marked nonLooping, hence its "no".
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n +0 +Stand +0 +1000 +15  yes\n +1 +Spin Fast +2000 +2100 +1  no\n)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n +0 +Crate  0 +4 +2 +1  0\n)"))) << r.out;
    // Material 5 does not exist, but the geoset is still listed with the id it carries and a note.
    // The JSON below says the same with noSuchMaterial.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n +2 +Crate  2 +4 +2 +1  5 \(no such material\)\n)"))) << r.out;
    EXPECT_NE(r.out.find("Bones: 1\nHelpers: 0\nGeoset animations: 0\n"), std::string::npos);
    // After the textures: materials layer by layer, then the attachments.
    EXPECT_NE(r.out.find("Materials: 2\n"
                         "      0  priority plane 2, flags 0x10, layers 2\n"
                         "         layer 0: none        shading 0x0, texture 1, alpha 1, KMTF no, KMTA no\n"
                         "         layer 1: blend       shading 0x11 (unshaded, two-sided), texture 0, alpha 0.5, KMTF yes, KMTA yes\n"
                         "      1  priority plane 0, flags 0x0, layers 1\n"
                         "         layer 0: unknown (9) shading 0x0, texture 7 (no such texture), alpha 1, KMTF no, KMTA no\n"
                         "Attachments: 2\n"),
              std::string::npos)
        << r.out;
    // The last column is the MD3 tag made from the attachment's name, in lower case: "Hand"
    // becomes tag_hand.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n +0 +"Origin Ref " +1 +0  no +tag_origin\n +1 +"Hand" +2 +-1  yes +tag_hand\n$)")))
        << r.out;

    // The same facts as JSON. Flags are decimal here, so 0x10 reads 16 and 0x11 reads 17, and the
    // unknown filter mode keeps its number. The gameReady total of 16 frames is both sequences
    // together, 15 + 1.
    r = runCli({"--info", model, "--json"});
    ASSERT_EQ(r.code, 0);
    for (const char* expected : {
             // With what the game-ready export of every sequence keeps of each.
             R"({"index": 1, "name": "Spin Fast", "start": 2000, "end": 2100, "frames": 1, "looping": false, "gameReady": {"frames": 1, "fps": 15}})",
             R"("gameReady": {"ok": true, "frames": 16, "surfaces": 3, "scale": 1},)",
             R"({"index": 0, "name": "Crate  0", "vertices": 4, "triangles": 2, "matrixGroups": 1, "materialId": 0})",
             R"({"index": 2, "name": "Crate  2", "vertices": 4, "triangles": 2, "matrixGroups": 1, "materialId": 5, "noSuchMaterial": true})",
             R"("bones": 1,)",
             R"("geosetAnimations": 0,
  "materials": [
    {"index": 0, "priorityPlane": 2, "flags": 16, "layers": [
      {"index": 0, "filterMode": "none", "shadingFlags": 0, "textureId": 1, "alpha": 1, "hasTextureIdTrack": false, "hasAlphaTrack": false},
      {"index": 1, "filterMode": "blend", "shadingFlags": 17, "textureId": 0, "alpha": 0.5, "hasTextureIdTrack": true, "hasAlphaTrack": true}
    ]},
    {"index": 1, "priorityPlane": 0, "flags": 0, "layers": [
      {"index": 0, "filterMode": "unknown 9", "shadingFlags": 0, "textureId": 7, "noSuchTexture": true, "alpha": 1, "hasTextureIdTrack": false, "hasAlphaTrack": false}
    ]}
  ],
  "attachments": [
    {"index": 0, "name": "Origin Ref ", "objectId": 1, "parentId": 0, "hasVisibilityTrack": false, "tag": "tag_origin"},
    {"index": 1, "name": "Hand", "objectId": 2, "parentId": -1, "hasVisibilityTrack": true, "tag": "tag_hand"}
  ],
  "textures": [
)",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\nin\n" << r.out;
    // Neither form of --info may convert the model as a side effect.
    EXPECT_FALSE(fs::exists(dir / "crate.md3"));

    // A UTF-8 path passes as it is; a model name's single bytes that are not UTF-8 (here Latin-1
    // "Caf\xe9 \xa9", then a lead byte without its continuation and an overlong slash) become
    // Latin-1 characters, so the output stays valid UTF-8.
    MdxBuilder b;
    // A hex escape takes in every hex digit that follows it, so the character after each one
    // matters: here a space, a backslash or the closing quote ends it. A letter from a to f placed
    // there would change the byte.
    b.model("Caf\xe9 \xa9 \xc3 \xc0\xaf");
    b.geosets({quad(0)});
    const std::string accented = file("kr\xc3\xa4ht\xc3\xb6.mdx", b.build());
    r = runCli({"--info", accented, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("kr\xc3\xa4ht\xc3\xb6.mdx\","), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("model": "Caf\u00e9 \u00a9 \u00c3 \u00c0\u00af",)"), std::string::npos) << r.out;
}

TEST_F(Cli, InfoListsWhereEachTextureWasFound) {
    MdxBuilder b;
    b.model("Crate");
    b.geosets({quad(0)});
    // Two textures have paths. The other two are replaceable, and their names are built from the
    // team number: team 3 looks for TeamColor03 and TeamGlow03.
    b.textures({{0, "Textures\\Crate.blp"}, {1, ""}, {2, ""}, {0, "Textures\\Gone.blp"}});
    // The model lies two folders below the test's folder, where its texture will be, so the lookup
    // has to climb from the model's folder to find it.
    fs::create_directories(dir / "units/crate");
    const std::string model = file("units/crate/crate.mdx", b.build());
    // The case differs from the model's "Textures\Crate.blp" on purpose, so on a file system that
    // tells case apart the lookup has to match names without regard to it. The second texture is
    // reachable just through --textures.
    for (const char* texture : {"TEXTURES/crate.BLP", "extra/ReplaceableTextures/TeamColor/TeamColor03.blp"}) {
        fs::create_directories((dir / texture).parent_path());
        // One byte is no image, but it is enough here: --info reports where a texture was found
        // and must not depend on decoding it.
        std::ofstream(dir / texture) << "x";
    }
    const std::string extra = (dir / "extra").string();

    // The model last: --textures takes one folder each time.
    fs::create_directories(dir / "elsewhere");
    Result r = runCli({"--info", "--textures", extra, "--team", "3", "--textures", (dir / "elsewhere").string(), model});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Textures: 4\n"
                         "      0  replaceable 0   found " + (dir / "TEXTURES/crate.BLP").string() + "\n"
                         "      1  replaceable 1   found " + extra + "/ReplaceableTextures/TeamColor/TeamColor03.blp\n"
                         "      2  replaceable 2   missing ReplaceableTextures\\TeamGlow\\TeamGlow03.blp, shown as team glow\n"
                         "      3  replaceable 0   missing Textures\\Gone.blp, shown as placeholder\n"),
              std::string::npos)
        << r.out;

    // Without --team the names end in 00, and without --textures the extra folder is not searched,
    // so the team colour found above is now reported as not found.
    r = runCli({"--info", model, "--json"});  // team 0, no explicit folder
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"textures\": [\n"
                         "    {\"index\": 0, \"replaceableId\": 0, \"found\": \"" + (dir / "TEXTURES/crate.BLP").string() + "\"},\n"
                         R"(    {"index": 1, "replaceableId": 1, "found": null, "lookedFor": "ReplaceableTextures\\TeamColor\\TeamColor00.blp", "reason": "notFound", "standIn": "teamColour"},)" "\n"
                         R"(    {"index": 2, "replaceableId": 2, "found": null, "lookedFor": "ReplaceableTextures\\TeamGlow\\TeamGlow00.blp", "reason": "notFound", "standIn": "teamGlow"},)" "\n"
                         R"(    {"index": 3, "replaceableId": 0, "found": null, "lookedFor": "Textures\\Gone.blp", "reason": "notFound", "standIn": "placeholder"})" "\n  ]\n}\n"),
              std::string::npos)
        << r.out;
}

// --package: the game-ready export with its skin, shader script and textures, as a folder or a
// .pk3, named after the output; the texture lookup takes --textures and --team as --info does.
TEST_F(Cli, PackageWritesAFolderOrAPk3) {
    MdxBuilder b;
    b.model("Crate");
    b.sequences({{.name = "Stand", .start = 0, .end = 1000}});
    // The order matters for the warning below: texture 0 is the team colour, which is not
    // supplied, and texture 1 is the skin, which is.
    b.textures({{1, ""}, {0, "Textures\\Crate.blp"}});
    b.materials({{.layers = {{.filterMode = 0, .textureId = 0}, {.filterMode = 1, .textureId = 1}}}});
    b.geosets({quad(0)});
    b.bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}});
    const std::string model = file("crate.mdx", b.build());
    // The first pixel has colour but an alpha of 0. Comparing the packaged pixels in full shows
    // that its colour is kept even though it is transparent.
    const RgbaImage crate{.width = 2, .height = 1, .pixels = {10, 20, 30, 0, 200, 100, 50, 255}};
    fs::create_directories(dir / "art" / "textures");
    const std::vector<uint8_t> blp = writeBlpPalette(crate);
    std::ofstream(dir / "art" / "textures" / "crate.blp", std::ios::binary)
        .write(reinterpret_cast<const char*>(blp.data()), static_cast<std::streamsize>(blp.size()));

    const fs::path game = dir / "baseq3";
    Result r = runCli({model, "--game-ready", "-o", "out/Box.md3", "--package", game.string(), "--textures",
                       (dir / "art").string(), "--team", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote " + game.string() + " (game package \"box\"): 7 files; 1 surface, "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("warning: texture 0 (ReplaceableTextures\\TeamColor\\TeamColor03.blp) was not found; the team "
                         "colour stands in for it\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "-o only names the package";
    std::ifstream skin(game / "models/box/box_default.skin");
    // A skin line pairs a surface with its shader. The shader name must be one that the package's
    // own script defines, or the game would not find it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(skin), {}), "mesh0,models/box/mat0\n");
    // Reads the texture back from the package and decodes it. The assertions stop the test before
    // an empty optional is used.
    const std::optional<std::vector<uint8_t>> tga = readWholeFile((game / "models/box/crate.tga").string());
    ASSERT_TRUE(tga.has_value());
    const std::optional<RgbaImage> decoded = decodeTextureImage(*tga);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, crate.pixels);
    for (const char* path : {"models/box/box.md3", "models/box/teamcolor03.tga", "scripts/box.shader"})
        EXPECT_TRUE(fs::is_regular_file(game / path)) << path;

    const std::string pk3 = (dir / "crate.pk3").string();
    // Without -o the package is named after the model, and the ending .pk3 asks for one archive
    // instead of a folder.
    r = runCli({model, "--game-ready", "--package", pk3});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("models/crate/crate.md3"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_regular_file(pk3));

    const std::string nowhere = (dir / "no" / "such" / "crate.pk3").string();
    // The folders above a .pk3 are not made for it, unlike those of -o, so this path fails and the
    // error names the archive.
    r = runCli({model, "--game-ready", "--package", nowhere});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_NE(r.err.find("cannot write " + nowhere + ": "), std::string::npos) << r.err;
    const fs::path blocked = dir / "crate.mdx" / "game";  // a file where a folder must be
    r = runCli({model, "--game-ready", "--package", blocked.string()});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_NE(r.err.find("cannot write "), std::string::npos) << r.err;
}

// --texture: the image as the texture decoder reads it, written losslessly; TGA uncompressed, 32 bits
// with 8 of alpha. Every failure has its exit status and names the file.
TEST_F(Cli, TextureConvertsOneImageToPngOrTga) {
    // Six pixels with alpha values of 0, 85, 170 and 255, so a decoder or writer that drops or
    // rounds alpha changes the result.
    RgbaImage image{3, 2, {10, 20, 30, 0, 40, 50, 60, 85, 70, 80, 90, 170, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0}};
    const std::string blp = file("skin.blp", test::writeBlpPalette(image, {.alphaBits = 8, .mipmaps = true}));
    std::vector<uint8_t> blp2Bytes = test::writeBlpPalette(image);
    // Changes the last character of the tag from BLP1 to BLP2 and leaves the rest alone, so the
    // refusal has to come from the tag.
    blp2Bytes[3] = '2';
    const std::string blp2 = file("new.blp", blp2Bytes);
    const std::string text = file("notes.txt", {'h', 'i'});
    // A DDS header naming BC7, which is refused by name.
    test::ByteWriter bc7;
    // The fields have to add up. After the tag, the header's stated 124 bytes are 16 for the first
    // four fields, 56 zeros, 12 for the pixel format's start and 40 zeros. The extended header
    // follows, 20 bytes that begin with format 98, which is BC7; the last 16 bytes are the one
    // block of a 4 by 4 image.
    bc7.tag("DDS ").u32(124).u32(0x1007).u32(4).u32(4).zeros(56).u32(32).u32(4).tag("DX10").zeros(40).u32(98).zeros(32);
    const std::string dds = file("hd.dds", bc7.take());
    const std::string bmp = (fs::path(TESS_SOURCE_DIR) / "examples" / "windmill.bmp").string();
    // A stem without an ending, which each row completes. No folder of that name is made, so
    // out/x/y.png fails: --texture does not create folders as a model's -o does.
    const std::string out = (dir / "out").string(), missing = (dir / "none.blp").string();
    // A successful row needs the image at args[1] and the output last, because the loop reads both
    // from there. The ending chooses the format in either case of letters, as .TGA shows.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;  // expected in the error stream
    } cases[] = {
        {{"--texture", blp, "-o", out + ".png"}, 0, ""},
        {{"--texture", blp, "-o", out + ".TGA"}, 0, ""},
        {{"--texture", bmp, "-o", out + "-bmp.tga"}, 0, ""},
        {{"--texture", blp2, "-o", out + ".png"}, cli::kExitBadInput,
         "cannot decode " + blp2 + ": BLP2 is not supported\n"},
        {{"--texture", text, "-o", out + ".png"}, cli::kExitBadInput, "cannot decode " + text + ": not a BLP, DDS, BMP"},
        {{"--texture", dds, "-o", out + ".png"}, cli::kExitBadInput,
         "cannot decode " + dds + ": the pixel format BC7 is not supported\n"},
        {{"--texture", missing, "-o", out + ".png"}, cli::kExitBadInput,
         "cannot read " + missing + ": No such file or directory\n"},
        {{"--texture", blp, "-o", out + "/x/y.png"}, cli::kExitCannotWrite,
         "cannot write " + out + "/x/y.png: No such file or directory\n"},
        {{"--texture", blp}, cli::kExitUsage, "--texture requires --output"},
        {{"--texture", blp, "-o", out + ".bmp"}, cli::kExitUsage, "must end in .png or .tga"},
        {{"m.mdx", "--texture", blp, "-o", out + ".png"}, cli::kExitUsage, "excludes"},
        {{"--texture", blp, "--plain", "-o", out + ".png"}, cli::kExitUsage, "excludes"},
    };
    for (const auto& c : cases) {
        // A command with two arguments names no output. The conditional yields a new string, which
        // lives as long as this reference does.
        const std::string& output = c.args.size() >= 4 ? c.args.back() : "";
        SCOPED_TRACE(c.args[1] + " -> " + output);
        const Result r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Successful rows expect an empty text, which find reports at position 0, so this line
        // tests the failing rows alone.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.code != 0) continue;
        const std::optional<std::vector<uint8_t>> written = readWholeFile(output);
        ASSERT_TRUE(written);
        // What the texture decoder reads from the input, losslessly.
        const std::optional<RgbaImage> back = decodeTextureImage(*written);
        // The expected pixels come from decoding the input again, so one comparison serves BLP and
        // BMP alike.
        const std::optional<RgbaImage> input = decodeTextureImage(*readWholeFile(c.args[1]));
        ASSERT_TRUE(back && input);
        EXPECT_EQ(back->width, input->width);
        EXPECT_EQ(back->pixels, input->pixels);
        // The comparison is exact, so just the row ending in .TGA gets the byte checks. That row's
        // input was made from image, which lets the pixels be compared with the original as well.
        if (fs::path(output).extension() == ".TGA") {
            // An 18-byte header and 3 * 2 pixels of 4 bytes are 42 bytes. A longer file is
            // accepted, as a TGA may have a footer; a shorter one would make the reads below run
            // past the end.
            ASSERT_GE(written->size(), 18u + 3 * 2 * 4);
            EXPECT_EQ((*written)[2], 2);          // true colour, not run-length coded
            EXPECT_EQ((*written)[16], 32);        // bits per pixel
            // The low four bits of the descriptor byte give the number of alpha bits; the higher
            // ones hold the image's orientation and are left out of the comparison.
            EXPECT_EQ((*written)[17] & 15, 8);    // of which alpha
            EXPECT_EQ(back->pixels, image.pixels);
        }
        EXPECT_EQ(r.out.rfind("Wrote " + output + ": ", 0), 0u) << r.out;
    }
}

TEST(CliUsage, HelpVersionAndWrongCommandLines) {
    Result r = runCli({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--sequence"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    EXPECT_NE(r.out.find("Examples:\n  tessaline-convert unit.mdx\n"), std::string::npos) << r.out;
    // Walks the help line by line. end - start leaves out the line break, so a line may have 80
    // characters of text.
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
    // The man page and both completions come from the same options as the help.
    const Result man = runCli({"--man"}), bash = runCli({"--completion", "bash"}), zsh = runCli({"--completion", "zsh"});
    for (const Result* text : {&man, &bash, &zsh}) {
        EXPECT_EQ(text->code, 0) << text->err;
        // Taken by value because the man page's form differs and is made in place; a reference to
        // the list's element could not be changed.
        for (std::string option : {"--out-dir", "--game-ready", "--texture", "--strict"}) {
            // The address tells which of the three texts this is. In the man page --out-dir is
            // written \-\-out\-dir, so the plain spelling would not be found there.
            if (text == &man) option = std::regex_replace(option, std::regex("-"), "\\-");  // as roff writes it
            EXPECT_NE(text->out.find(option), std::string::npos) << option << " in\n" << text->out;
        }
    }
    EXPECT_NE(man.out.find(".SH EXIT STATUS\n"), std::string::npos);
    EXPECT_EQ(runCli({"--completion", "tcsh"}).code, cli::kExitUsage);
    r = runCli({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("tessaline-convert ") + TESS_VERSION + "\n");
    // Covers options without the mode they need, options that exclude each other, a team on each
    // side of 0 to 11, and no arguments at all. m.mdx does not exist, yet the status is the usage
    // error and not bad input, so the command line is checked before an input is opened.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"m.mdx", "--json"}, {"--info", "m.mdx", "-o", "x.md3"}, {"m.mdx", "--frobnicate"},
             {"m.mdx", "--textures", "t"}, {"--info", "m.mdx", "--team", "12"}, {"--info", "m.mdx", "--team", "-1"},
             {"m.mdx", "--team", "3"}, {"m.mdx", "--plain", "--package", "p"}, {"m.mdx", "--literal-pose"},
             {"m.mdx", "--game-ready", "--package", "p", "--shader", "s.tga"}}) {
        r = runCli(args);
        EXPECT_EQ(r.code, cli::kExitUsage) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(CliProcess, ExitStatusReachesTheShell) {
    // Starts the built program, so these two lines cover the way from the converter's result to
    // the status a script sees. Both its streams are discarded, as the status is what counts.
    EXPECT_EQ(shell(std::string(TESS_CONVERT_EXE) + " --version >/dev/null 2>&1").second, 0);
    EXPECT_EQ(shell(std::string(TESS_CONVERT_EXE) + " /nonexistent/x.mdx 2>/dev/null").second, cli::kExitBadInput);
}

// The sample's MD3 as an independent reader sees it: assimp's MD3 importer refuses a file whose
// offsets or frame count are wrong, and reports per surface its triangles (it expands the indexed
// vertices to three per triangle). It does not report the frame count, which the header gives.
TEST_F(Cli, SampleIsReadByAssimpWithTheSameCounts) {
    // The test is skipped, not failed, where the sample or assimp is absent, so it proves
    // something just on machines that have both.
    const fs::path sample = fs::path(TESS_SOURCE_DIR) / "examples" / "windmill.mdx";
    if (!fs::exists(sample)) GTEST_SKIP() << "examples/windmill.mdx is not there";
    if (shell("command -v assimp >/dev/null 2>&1").second != 0) GTEST_SKIP() << "assimp (assimp-utils) is not installed";

    const fs::path md3 = dir / "windmill.md3";
    const Result r = runCli({sample.string(), "--plain", "-o", md3.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The same export with --literal-pose, into a second file, must give the same bytes. This
    // guards the faster posing: if it strays in a single byte, the comparison below fails.
    const Result literal = runCli({sample.string(), "--plain", "-o", (dir / "literal.md3").string(), "--literal-pose"});
    ASSERT_EQ(literal.code, 0);
    // cmp -s prints nothing and returns 0 for equal files; a difference or an unreadable file
    // gives another status and fails as well.
    EXPECT_EQ(shell("cmp -s '" + md3.string() + "' '" + (dir / "literal.md3").string() + "'").second, 0)
        << "the fast posing path wrote other bytes than the literal one";

    // What we wrote, by surface: triangles, and the frame count from the header.
    const Result info = runCli({"--info", sample.string(), "--json"});
    // The expected counts come from the model as --info reads it, not from the MD3, so the
    // comparison with assimp covers the conversion in between.
    std::vector<int> triangles;
    const std::regex tri(R"("triangles": (\d+))");
    for (auto it = std::sregex_iterator(info.out.begin(), info.out.end(), tri); it != std::sregex_iterator(); ++it)
        triangles.push_back(std::stoi((*it)[1]));
    std::smatch m;
    // The match keeps iterators into r.out, so that string has to outlive the uses of m. The
    // pattern wants the plural "surfaces", which suits the sample but would not match a model with
    // one.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"((\d+) surfaces, (\d+) frames)")));
    // Ties the two sources together: a triangle count must have been found for each surface the
    // summary reports, or the lists compared at the end would be incomplete.
    ASSERT_EQ(std::stoi(m[1]), static_cast<int>(triangles.size()));
    EXPECT_GT(std::stoi(m[2]), 0);

    // -r asks for the data as imported, without later steps that could join vertices and upset the
    // count of three per triangle. Errors are merged into the report so that a failure shows its
    // reason.
    const auto [report, status] = shell("assimp info '" + md3.string() + "' -r 2>&1");
    ASSERT_EQ(status, 0) << report;
    ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Meshes:\s+(\d+))")));
    EXPECT_EQ(std::stoi(m[1]), static_cast<int>(triangles.size()));
    std::vector<int> seenTriangles;
    // Matches a mesh line with three numbers in brackets and keeps the first, the vertices, and
    // the third, the faces. It depends on assimp's layout; if that changed, no mesh would match
    // and the final comparison would fail instead of passing unnoticed.
    const std::regex mesh(R"(\n\s+\d+ \([^)]*\): \[(\d+) / \d+ / (\d+) \|)");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), mesh); it != std::sregex_iterator(); ++it) {
        const int vertices = std::stoi((*it)[1]), faces = std::stoi((*it)[2]);
        // A surface of 2 triangles must show 6 vertices here, even if the MD3 stores 4 and shares
        // two of them.
        EXPECT_EQ(vertices, 3 * faces);
        seenTriangles.push_back(faces);
    }
    // Both lists are sorted because the order of meshes is not what is tested. Equal sorted lists
    // mean the same counts, each as often as in the other.
    std::sort(triangles.begin(), triangles.end());
    std::sort(seenTriangles.begin(), seenTriangles.end());
    EXPECT_EQ(seenTriangles, triangles) << report;
}

}  // namespace
}  // namespace tess::test
