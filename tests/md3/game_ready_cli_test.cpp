// tessaline-convert's --game-ready, --scale, --sequences and --check, through the program's own main.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "tests/support/cli_runner.h"
#include "game_ready_support.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

using Result = test::CliResult;

// Fixture for the tests that drive the converter through test::runCli. It writes a small model
// into a fresh directory, and the tests compare exit codes, both output streams and the files left
// beside the model. Most expected figures follow from SetUp's geometry and sequence lengths, so a
// change there moves frame counts, table rows and fitted scales in many tests at once.
class GameReadyCli : public ::testing::Test {
protected:
    // Sampled at 15 fps the four sequences give 15 (1000 ms), 7 (500 ms, 7.5 rounded down), 3 (200
    // ms) and 1 frame (10 ms, less than a whole frame but kept as one). That is the 26 frames
    // expected throughout.
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "tess-game-ready-cli-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        test::GeosetDesc g;
        // The vertex at x = 700 lies beyond the 512 units an MD3 coordinate can hold, so exports
        // at scale 1 must fit or clamp. The z values run from 0 to 1, which makes the model 1 unit
        // tall for --height.
        g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {700, 0, 0}};
        g.normals.assign(4, {0, 0, 1});
        g.indices = {0, 1, 2, 1, 3, 2};
        g.matrixGroups = {{0}};
        const std::vector<uint8_t> bytes =
            test::MdxBuilder()
                .model("Unit")
                .sequences({{.name = "Stand", .start = 0, .end = 1000},
                            {.name = "Walk", .start = 1000, .end = 1500},
                            {.name = "Death", .start = 2000, .end = 2200, .nonLooping = 1},
                            {.name = "Blink", .start = 3000, .end = 3010}})
                .geosets({g})
                .bones({{.name = "Root", .objectId = 0}})
                .pivots({{0, 0, 0}})
                .build();
        model = (dir / "unit.mdx").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test hands the path to the converter.
        std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // Removes what the runs wrote as well, including the directories some tests put in place of
    // output files.
    void TearDown() override { fs::remove_all(dir); }

    // Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so a
    // missing output shows up in the caller's parse or comparison.
    std::vector<uint8_t> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    std::string model;
};

// Follows one model through a check in memory, the export, and checks of the written files. The
// order matters: the first check must find the directory without outputs, and the later checks
// read the files that the exports in between have written.
TEST_F(GameReadyCli, ConvertsChecksAndWritesFrameTables) {
    const std::string md3 = (dir / "unit.md3").string();
    // --check of a model converts it in memory: nothing is written.
    Result r = test::runCli({model, "--game-ready", "--sequences", "all", "--scale", "0.5", "--check"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_NE(r.out.find(model + ": 1 surface, 26 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the engine loads this file"), std::string::npos) << r.out;
    // The directory still holds the model itself, so the first condition shows that the listing
    // works. The other two show that neither the MD3 nor a frame table appeared.
    EXPECT_TRUE(fs::directory_iterator(dir) != fs::directory_iterator() && !fs::exists(md3) &&
                !fs::exists(dir / "unit.animation.cfg"));

    r = test::runCli({model, "--game-ready", "--sequences", "all", "--scale", "0.5"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    // Without -o the output path is the model's path with its extension replaced, here unit.md3
    // beside unit.mdx.
    EXPECT_NE(r.out.find("Wrote " + md3 + " (game-ready): 1 surface, 26 frames in 4 sequences"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(dir / "unit.animation.cfg"));
    EXPECT_TRUE(fs::exists(dir / "unit.md3.framegroups"));
    const test::ParsedMd3 parsed = test::parseMd3(read(md3));
    // Vertex 3 starts at x = 700 and halves to 350. MD3 stores 64 steps per unit, so the file
    // holds 22400, well inside the 16-bit range.
    EXPECT_EQ(parsed.surfaces[0].at(0, 3)[0], 350 * 64) << "scaled by one half";

    // The plain export's file is what --check was made for.
    const std::string plain = (dir / "plain.md3").string();
    // With --check an output path does not cause a write: the conversion is judged in memory and
    // plain.md3 must still be absent afterwards.
    r = test::runCli({model, "-o", plain, "--check", "--plain"});
    EXPECT_EQ(r.code, cli::kExitCheckFailed) << r.out << r.err;
    EXPECT_NE(r.out.find("every normal is zero"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(plain));
    // The same export without --check succeeds, since the findings are not a reason to refuse
    // writing. It also puts the file in place for the next check, which must reach the same
    // verdict from disk.
    ASSERT_EQ(test::runCli({model, "-o", plain, "--plain"}).code, cli::kExitOk);
    r = test::runCli({plain, "--check"});
    EXPECT_EQ(r.code, cli::kExitCheckFailed);
    r = test::runCli({md3, "--check"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.out;

    // The text starts with the MD3 magic but ends long before a full header, so it passes the
    // first test of the format and must be refused for its size or contents. The temporary stream
    // closes here, before the file is checked.
    std::ofstream(dir / "junk.md3") << "IDP3 but nothing else";
    r = test::runCli({(dir / "junk.md3").string(), "--check"});
    EXPECT_EQ(r.code, cli::kExitCheckFailed);
    EXPECT_NE(r.out.find("the engine refuses this file"), std::string::npos) << r.out;
    // A file that cannot be read is bad input, not a failed check: the exit code differs, and the
    // message with the system's reason goes to the error stream.
    r = test::runCli({(dir / "none.md3").string(), "--check"});
    EXPECT_EQ(r.code, cli::kExitBadInput);
    EXPECT_EQ(r.err, "tessaline-convert: error: cannot read " + (dir / "none.md3").string() + ": No such file or directory\n");
}

// What could not be written is named with the system's reason, and fails the run: the MD3, or a
// frame table beside an MD3 that was written.
TEST_F(GameReadyCli, FilesThatCannotBeWrittenSayWhy) {
    // The output path treats the model, a regular file, as a directory. The message therefore
    // names the model's path, the part that is in the way, and not the full path that was asked
    // for.
    Result r = test::runCli({model, "--game-ready", "-o", model + "/unit.md3"});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_EQ(r.err, "tessaline-convert: error: cannot write " + model + ": Not a directory\n");

    // A directory with the table's name makes opening it for writing fail whatever the user's
    // permissions are, which a read-only file would not do for root.
    fs::create_directory(dir / "unit.animation.cfg");
    r = test::runCli({model, "--game-ready", "--sequences", "all"});
    EXPECT_EQ(r.code, cli::kExitCannotWrite) << r.err;
    EXPECT_NE(r.err.find("error: cannot write " + (dir / "unit.animation.cfg").string() + ": Is a directory\n"),
              std::string::npos)
        << r.err;
    // A failed table does not stop the other one: the framegroups file is written although the run
    // ends with kExitCannotWrite.
    EXPECT_TRUE(fs::exists(dir / "unit.md3.framegroups"));
}

// Covers how a sequence list is read, how an oversized model is scaled or clamped, and which
// option mistakes give which exit code. The runs that succeed share one output path and overwrite
// each other's files.
TEST_F(GameReadyCli, SequenceListsAndWarnings) {
    const std::string md3 = (dir / "list.md3").string();
    // The list mixes a name with a range of indices and allows a space after the comma. Its order
    // is the order in the file: Death, then Stand (0) and Walk (1).
    Result r = test::runCli({model, "--game-ready", "-o", md3, "--sequences", "Death, 0-1"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    // The lambda closes the stream before the next run rewrites the table.
    const std::string cfg = [&] {
        std::ifstream in(dir / "list.animation.cfg");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The first frames add up the counts before them: 0, then 3, then 3 + 15 = 18. The rate is the
    // number of steps between frames over the length, so Death has 2 steps in 0.2 s = 10, Stand 14
    // in 1 s = 14 and Walk 6 in 0.5 s = 12. Death does not loop, hence the 0 in its third column.
    EXPECT_NE(cfg.find("0\t3\t0\t10\t// Death\n3\t15\t15\t14\t// Stand\n18\t7\t7\t12\t// Walk\n"), std::string::npos)
        << cfg;
    // The vertex at 700 units does not fit: the model is scaled down to fit, and that is said.
    EXPECT_NE(r.out.find("Fitted: Positions reach 700 units from the origin at scale 1, beyond the 512 an MD3 holds; "
                         "the whole model was scaled by 0.7314 instead. (--scale S or --height H sets the scale)\n"),
              std::string::npos)
        << r.out;
    // Fitting the scale is reported on the normal output and is not a warning, so the error stream
    // stays empty.
    EXPECT_EQ(r.err, "");
    // An exact scale is kept, and what it clamps is a warning naming the scale that avoids it.
    r = test::runCli({model, "--game-ready", "-o", md3, "--sequences", "Death, 0-1", "--scale", "1"});
    // One coordinate is too large, 700 x 64 = 44800 against a maximum of 32767, and it is counted
    // once per frame: 3 + 15 + 7 = 25 values. The scale offered is 32768 / 44800 = 0.73142..., cut
    // to four digits.
    EXPECT_NE(r.err.find("warning: 25 coordinate values lie outside the 16-bit range (about 512 units either way) and "
                         "were clamped; a scale of 0.7314 or less avoids that\n"),
              std::string::npos)
        << r.err;

    // Without --sequences the single --sequence choice (default 0) is baked.
    r = test::runCli({model, "--game-ready", "-o", md3, "--sequence", "Blink"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_NE(r.out.find("1 frame in 1 sequence"), std::string::npos) << r.out;

    // A name or index that the model does not have gives kExitUnknownChoice, while a malformed
    // list or a clash of options gives kExitUsage. The model's indices run from 0 to 3, so the
    // range 2-9 is refused and not cut short. The shader name of 64 characters is one too long for
    // the 64-byte field, which also holds a terminating zero.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    } const cases[] = {
        {{"--game-ready", "--sequences", "Run"}, cli::kExitUnknownChoice, "no sequence named \"Run\""},
        {{"--game-ready", "--sequences", "2-9"}, cli::kExitUnknownChoice, "no sequence 9"},
        {{"--game-ready", "--sequences", "0,,1"}, cli::kExitUsage, "empty entry"},
        {{"--game-ready", "--shader", "/home/me/skin.tga"}, cli::kExitUsage, "absolute path"},
        {{"--game-ready", "--shader", std::string(64, 's')}, cli::kExitUsage, "at most 63"},
        {{"--game-ready", "--scale", "0"}, cli::kExitUsage, ""},
        {{"--plain", "--scale", "2"}, cli::kExitUsage, ""},
        {{"--plain", "--sequences", "all"}, cli::kExitUsage, ""},
        {{"--plain", "--game-ready"}, cli::kExitUsage, ""},
        {{"--game-ready", "--sequences", "all", "--sequence", "0"}, cli::kExitUsage, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The common arguments go in front, so args[3] in the message below is the first option of
        // the case itself.
        args.insert(args.begin(), {model, "-o", (dir / "refused.md3").string()});
        r = test::runCli(args);
        EXPECT_EQ(r.code, c.code) << args[3] << " " << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // The refusals must come before the output is opened, so not even an empty file may
        // remain.
        EXPECT_FALSE(fs::exists(dir / "refused.md3"));
    }
}

// A tiny crafted file claiming a sequence of 10^9 ms: refused before anything is written in either
// mode, with the figure, unless the cap is lifted; the game-ready budget thins it by default.
TEST_F(GameReadyCli, FrameCapRefusesACraftedFileBeforeWriting) {
    // One triangle is enough, because the size of the export comes from the sequence:
    // 1,000,000,000 ms at 15 fps is 15,000,000 frames.
    test::GeosetDesc g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    const std::vector<uint8_t> bytes =
        test::MdxBuilder().sequences({{.name = "Forever", .start = 0, .end = 1000000000}}).geosets({g}).build();
    // Shows that the size of the input is no guide to the size of the output, so the limit has to
    // act on the computed frame count.
    ASSERT_LT(bytes.size(), 2000u);
    const std::string crafted = (dir / "crafted.mdx").string();
    std::ofstream(crafted, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    const std::string out = (dir / "crafted.md3").string();
    // Counting directory entries also catches frame tables or temporary files under other names,
    // which a test for the MD3 alone would miss.
    const auto filesBeside = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
    // Taken after the crafted model is written, so that file is part of the count.
    const auto before = filesBeside();

    // The budget is applied before the cap: a budget of 200000 thins the frames to that number,
    // which still passes the cap of 100000. The space after "limit of 1000" matters, since without
    // it the text would also match the default limit of 100000.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    } const cases[] = {
        {{"--plain"}, cli::kExitRefused, "15000000 frames, more than the limit of 100000"},
        {{"--plain", "--check"}, cli::kExitRefused, "15000000 frames, more than the limit of 100000"},
        {{"--plain", "--max-frames", "1000"}, cli::kExitRefused, "more than the limit of 1000 "},
        {{"--game-ready", "--frame-budget", "200000"}, cli::kExitRefused, "200000 frames, more than the limit of 100000"},
        {{"--game-ready", "--frame-budget", "200000", "--check"}, cli::kExitRefused, "(--max-frames N lifts the limit)"},
        {{"--game-ready", "--check"}, cli::kExitOk, ""},  // thinned to the budget, checked in memory
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {crafted, "-o", out});
        const Result r = test::runCli(args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        // Checked after each case, the accepted one included, because that one runs with --check
        // and must not write either.
        EXPECT_EQ(filesBeside(), before) << "nothing written for " << r.out << r.err;
    }
    const Result r = test::runCli({crafted, "-o", out, "--game-ready"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    // With default options the budget brings the count down to 1024, far below the cap, so the
    // same model converts. Spread over 1,000,000 seconds, 1024 frames come to about 0.00102 fps,
    // the rate in the message.
    EXPECT_NE(r.out.find("1 surface, 1024 frames in 1 sequence"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Fitted: 15000000 frames at 15 fps pass the frame budget of 1024; thinned to 1024, the longest "
                         "sequences first: \"Forever\" 15000000 -> 1024 (0.00102 fps). (--frame-budget N or --fps N "
                         "changes it)\n"),
              std::string::npos)
        << r.out;
}

// --check --json: one object per file with the findings' severity, code, message and figures.
TEST_F(GameReadyCli, CheckPrintsJson) {
    // The plain export bakes one sequence, by default the first, so the report below speaks of
    // Stand's 15 frames and not of 26.
    const std::string plain = (dir / "plain.md3").string();
    ASSERT_EQ(test::runCli({model, "-o", plain, "--plain"}).code, cli::kExitOk);
    Result r = test::runCli({plain, "--check", "--json"});
    EXPECT_EQ(r.code, cli::kExitCheckFailed);
    // rfind with position 0 can match only at the start, which makes this a prefix test and shows
    // that nothing is printed before the object. The largestVertexFrames value is 4 vertices x 15
    // frames = 60. The file loads and the exit code is still kExitCheckFailed, because a finding
    // of severity "wrong" is enough for that.
    EXPECT_EQ(r.out.rfind("{\"file\": \"" + plain + "\", \"loads\": true, \"clean\": false, \"verdict\": \"the engine "
                          "loads this file but gets some of it wrong\", \"frames\": 15, \"surfaces\": 1, \"tags\": 0, "
                          "\"vertices\": 4, \"triangles\": 2, \"hunkBytesOpengl1\": 3424, \"hunkBytesOpengl2\": 5104, "
                          "\"largestVertexFrames\": 60, \"findings\": [\n  {\"severity\": \"wrong\", \"code\": "
                          "\"zero-normals\", ",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\"code\": \"bounds-miss-vertices\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');

    // The same for a model converted in memory, with the budget's figures.
    r = test::runCli({model, "--game-ready", "--check", "--json", "--sequences", "all"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_NE(r.out.find("\"loads\": true, \"clean\": true"), std::string::npos) << r.out;
    // This model does need fitting because of its vertex at 700, so text output would carry a
    // "Fitted:" line. In JSON mode such a line would make the output unparsable.
    EXPECT_EQ(r.out.find("Fitted"), std::string::npos) << "JSON alone on the output";

    r = test::runCli({model, "--json"});
    EXPECT_EQ(r.code, cli::kExitUsage);
    EXPECT_NE(r.err.find("needs --info or --check"), std::string::npos) << r.err;
}

// The budget's options reach the export, and what they refuse is a usage error.
TEST_F(GameReadyCli, BudgetOptions) {
    const std::string md3 = (dir / "budget.md3").string();
    // The first case asks for 30 + 15 + 6 + 1 = 52 frames at 30 fps. The cases write to one path,
    // and the refused ones leave it alone, so the order of the table decides which export is read
    // back at the end.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;  // on the output, or on the error stream for a refusal
    } const cases[] = {
        {{"--frame-budget", "10", "--fps", "30"}, cli::kExitOk, "Fitted: 52 frames at 30 fps pass the frame budget of 10"},
        {{"--height", "0.5"}, cli::kExitOk, "1 surface, 26 frames"},  // 1 unit tall: halved, nothing to fit
        {{"--max-frames", "26"}, cli::kExitOk, "1 surface, 26 frames"},  // the limit itself
        {{"--memory-budget", "0.004"}, cli::kExitOk, "more than the memory budget of 0.004 MB"},
        {{"--fps", "0"}, cli::kExitUsage, "--fps"},
        {{"--frame-budget", "0"}, cli::kExitUsage, "--frame-budget"},
        {{"--height", "2", "--scale", "1"}, cli::kExitUsage, "excludes"},
        {{"--max-frames", "20"}, cli::kExitRefused, "26 frames, more than the limit of 20"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Six common arguments go in front, which puts the case's first option at args[6].
        args.insert(args.begin(), {model, "--game-ready", "--sequences", "all", "-o", md3});
        const Result r = test::runCli(args);
        EXPECT_EQ(r.code, c.code) << args[6] << "\n" << r.out << r.err;
        EXPECT_NE((c.code == cli::kExitOk ? r.out : r.err).find(c.out), std::string::npos) << r.out << r.err;
    }
    const test::ParsedMd3 halved = test::parseMd3(read(md3));  // the last written: --memory-budget
    // The memory budget is met by writing fewer frames than the 26 the sequences give at 15 fps.
    EXPECT_LT(halved.frameCount, 26);
}

// Sequences left out to keep the least rate are said on a "Fitted:" line, listed in the report with
// what each kept sequence has, and count as lost data.
TEST_F(GameReadyCli, SequencesLeftOutAreReportedAndLoseData) {
    // The runs in this test do not pass --game-ready, yet the budget and sequence options are
    // accepted: it is the mode used when --plain is absent.
    const std::string md3 = (dir / "short.md3").string(), report = (dir / "report.json").string();
    // At 5 fps Stand needs 6 frames, Walk 4, Death 2 and Blink 1: Blink and Death go.
    Result r = test::runCli({model, "--sequences", "all", "--fps", "30", "--frame-budget", "10", "-o", md3});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    // Leaving out Blink brings 13 down to 12, and leaving out Death brings it to 10, which just
    // fits, so Walk stays.
    EXPECT_NE(r.out.find("Fitted: At 5 fps or more the 4 sequences need 13 frames, more than the frame budget of 10 holds; "
                         "left out, the least needed first: \"Blink\" (1) and \"Death\" (2). (--min-fps N or --sequences LIST"),
              std::string::npos)
        << r.out << r.err;
    r = test::runCli({model, "--sequences", "all", "--fps", "30", "--frame-budget", "10", "-o", md3, "--report", report});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    const std::vector<uint8_t> bytes = read(report);
    const std::string json(bytes.begin(), bytes.end());
    // Stand's 6 frames make 5 steps in 1 s, or 5 fps, and Walk's 4 make 3 steps in 0.5 s, or 6
    // fps. wantedFrames is counted at the requested 30 fps, which is why Death shows 6 here and 2
    // in the message above.
    for (const char* expected : {R"("sequences": [{"name": "Stand", "frames": 6, "fps": 5}, {"name": "Walk", "frames": 4, "fps": 6}], )"
                                 R"("leftOut": [{"name": "Blink", "wantedFrames": 1}, {"name": "Death", "wantedFrames": 6}])",
                                 R"({"code": "sequencesLeftOut", "lostData": true,)"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin\n" << json;
    r = test::runCli({model, "--sequences", "all", "--fps", "30", "--frame-budget", "10", "-o", md3, "--strict"});
    // --strict turns lost data into a failing exit code, although the same command without it
    // succeeds.
    EXPECT_EQ(r.code, cli::kExitStrict);
    // The sequences are still thinned and the model is still scaled to fit, but neither counts as
    // lost data; leaving out a sequence does.
    r = test::runCli({model, "--sequences", "all", "--fps", "30", "--frame-budget", "10", "--min-fps", "1", "-o", md3, "--strict"});
    EXPECT_EQ(r.code, cli::kExitOk) << "at 1 fps all four fit: " << r.out;
}

}  // namespace
// Without --package, the surfaces still name their materials' shaders, and a skin beside the MD3
// lists them; --shader names one shader for every surface and writes no skin.
TEST_F(GameReadyCli, MaterialsNameTheShadersAndTheSkinBesideTheMd3) {
    // Two geosets with the same shape differ only in their material, so the difference in their
    // shader names comes from the materials.
    test::GeosetDesc g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    g.normals.assign(3, {0, 0, 1});
    g.indices = {0, 1, 2};
    g.matrixGroups = {{0}};
    test::GeosetDesc glow = g;
    glow.materialId = 1;
    const std::vector<uint8_t> bytes = test::MdxBuilder()
                                           .model("Unit")
                                           .sequences({{.name = "Stand", .start = 0, .end = 1000}})
                                           .textures({{.path = "Textures\\Skin.blp"}})
                                           .materials({{.layers = {{.filterMode = 0}}}, {.layers = {{.filterMode = 3}}}})
                                           .geosets({g, glow})
                                           .bones({{.name = "Root", .objectId = 0}})
                                           .pivots({{0, 0, 0}})
                                           .build();
    // The capital letter is deliberate input: the MD3 keeps the spelling of the model's name,
    // while the skin file and the shader paths use it in lower case.
    const std::string unit = (dir / "Skinned.mdx").string();
    std::ofstream(unit, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    Result r = test::runCli({unit, "--game-ready"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    std::ifstream skin(dir / "skinned_default.skin");
    const std::string text{std::istreambuf_iterator<char>(skin), {}};
    // Material 0 resolves to its texture's file name in lower case with a .tga extension. Material
    // 1 uses another filter mode and gets a shader name without extension, which the second
    // warning below says needs a shader script.
    EXPECT_EQ(text, "mesh0,models/skinned/skin.tga\nmesh1,models/skinned/mat1\n");
    // The texture does not exist beside the model. That is a warning and not a failure, and the
    // surface still gets the name the texture would have.
    EXPECT_NE(r.err.find("texture 0 (Textures\\Skin.blp) was not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("need the shader script"), std::string::npos) << r.err;
    const test::ParsedMd3 parsed = test::parseMd3(read(dir / "Skinned.md3"));
    ASSERT_EQ(parsed.surfaces.size(), 2u);
    // The name in the MD3 and the one in the skin must agree, so the model looks the same with and
    // without the skin.
    EXPECT_EQ(parsed.surfaces[1].shaders, std::vector<std::string>{"models/skinned/mat1"});

    // A skin that cannot be written fails the command; the MD3 and its frame tables stay.
    fs::remove(dir / "skinned_default.skin");
    fs::create_directory(dir / "skinned_default.skin");
    r = test::runCli({unit, "--game-ready"});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_NE(r.err.find("error: cannot write " + (dir / "skinned_default.skin").string() + ": "), std::string::npos) << r.err;
    // The success line may appear only for files that were really written.
    EXPECT_EQ(r.out.find("Wrote " + (dir / "skinned_default.skin").string()), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "Skinned.md3"));

    // Removes the empty directory standing in for the skin. If it stayed, the last expectation
    // would find it and fail.
    fs::remove(dir / "skinned_default.skin");
    r = test::runCli({unit, "--game-ready", "--shader", "models/any/one.tga"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_FALSE(fs::exists(dir / "skinned_default.skin"));
}

}  // namespace tess
