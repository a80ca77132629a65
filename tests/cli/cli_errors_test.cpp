// tessaline-convert never reports a failure as success: every error and its exit status, worded
// one way ("tessaline-convert: error: " and what failed, with the system's reason), warnings that
// --strict turns into failures, and standard input and output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>

#include "cli/cli.h"
#include "tests/support/cli_runner.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// One triangle on a single bone. x moves the first vertex alone, so crate(1000) puts just that
// vertex far out while the other two stay within a unit of the origin. Stand lasts 1000 ms, which
// at 15 frames per second makes the 15 frames that the standard output test expects.
std::vector<uint8_t> crate(float x = 0) {
    GeosetDesc g;
    g.vertices = {{x, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    // One entry per vertex, each an index into matrixGroups; the list must grow with the vertices.
    // Here the three vertices share group 0, which holds bone 0.
    g.vertexGroups = {0, 0, 0};
    g.matrixGroups = {{0}};
    MdxBuilder b;
    b.model("Crate");
    b.sequences({{.name = "Stand", .start = 0, .end = 1000}});
    b.geosets({g});
    b.bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}});
    return b.build();
}

// Gives each test a folder of its own, holding a valid crate.mdx and an empty folder. The name
// joins the process id and the test's name, so tests run at the same time in separate processes do
// not share files.
class CliErrors : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tess_cli_errors_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left. It has to come before
        // the folder is made; on a path that does not exist it does nothing.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Written after the folder exists, because file() opens a stream in it and does not create
        // folders itself.
        model = file("crate.mdx", crate());
        fs::create_directory(dir / "empty");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before its path is handed to the program. Binary mode keeps them as they
        // are.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
    fs::path dir;
    std::string model;
};

// Runs one bad command line after another and compares the status and the whole first line of the
// error stream. A change to an error's wording has to be made here too.
TEST_F(CliErrors, EveryErrorHasItsStatusAndSaysWhatAndWhy) {
    // Six bytes: the four of MDLX and two of the chunk tag, so the input stops inside the tag.
    const std::string cutInVers = file("cut-vers.mdx", {'M', 'D', 'L', 'X', 'V', 'E'});
    // Tag, chunk tag and chunk size take 12 bytes, and one of the version's four follows: 13 of
    // the 16 header bytes. The cut thus falls inside the version number, not at a field's edge.
    const std::string cutInVersion = file("cut-version.mdx", {'M', 'D', 'L', 'X', 'V', 'E', 'R', 'S', 4, 0, 0, 0, 0x20});
    const std::string missing = (dir / "missing.mdx").string();
    const std::string out = (dir / "out.md3").string();
    // The folder "no" is not created by the fixture. --report and --textures are expected to fail
    // on it, whereas -o makes the folders it lacks.
    const std::string nowhere = (dir / "no" / "out.md3").string();
    // Where crate.mdx stands in for a folder, as in crate.mdx/o.md3, the expected message names
    // crate.mdx, the part of the path that blocks the write, and not the output asked for.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;  // the first line of the error stream, after "tessaline-convert: error: "
    } cases[] = {
        {{model, "--game-ready", "--scale", "nan"}, cli::kExitUsage, "--scale must be a positive number (e.g. --scale 0.5), not 'nan'"},
        {{model, "--game-ready", "--scale", "0"}, cli::kExitUsage, "--scale must be a positive number (e.g. --scale 0.5), not '0'"},
        {{model, "--game-ready", "--scale", "-inf"}, cli::kExitUsage, "--scale must be a positive number (e.g. --scale 0.5), not '-inf'"},
        {{model, "--game-ready", "--scale", "2x"}, cli::kExitUsage, "--scale must be a positive number (e.g. --scale 0.5), not '2x'"},
        {{"--info", model, "--team", "12"}, cli::kExitUsage, "--team must be a whole number from 0 to 11 (e.g. --team 1), not '12'"},
        {{model, "-j", "0"}, cli::kExitUsage, "--jobs must be a whole number from 1 to 1024 (e.g. --jobs 4), not '0'"},
        {{model, "--fps"}, cli::kExitUsage, "--fps needs a value: a number from 0.001 to 1000 (e.g. --fps 24)"},
        {{model, "--frame-budget", "1.5"}, cli::kExitUsage,
         "--frame-budget must be a whole number from 1 to 2147483648 (e.g. --frame-budget 512), not '1.5'"},
        {{model, "--fps", "14,5"}, cli::kExitUsage, "--fps must be a number from 0.001 to 1000 (e.g. --fps 24), not '14,5'"},
        {{model, "-o"}, cli::kExitUsage, "--output needs a value: FILE"},
        {{model, "-o", ""}, cli::kExitUsage, "--output must not be empty"},
        {{model, "--sequence", ""}, cli::kExitUsage, "--sequence must not be empty"},
        {{model, "--geosets", ""}, cli::kExitUsage, "--geosets must not be empty"},
        {{model, "--game-ready", "--sequences", ""}, cli::kExitUsage, "--sequences must not be empty"},
        {{model, "--shader", ""}, cli::kExitUsage, "--shader must not be empty"},
        {{""}, cli::kExitUsage, "INPUT must not be empty"},
        {{model, model, "-o", out}, cli::kExitUsage, "--output: names one file; for several inputs or a folder use --out-dir"},
        {{"-", model}, cli::kExitUsage, "INPUT: - (standard input) must be the only input, without --out-dir"},
        {{"-"}, cli::kExitUsage, "INPUT: - (standard input) needs -o FILE or -o - to say where the MD3 goes"},
        {{model, "--frobnicate"}, cli::kExitUsage, "The following argument was not expected: --frobnicate"},
        {{missing}, cli::kExitBadInput, "cannot read " + missing + ": No such file or directory"},
        {{cutInVers}, cli::kExitBadInput, cutInVers + " ends early: its 6 bytes stop within the 16-byte header"},
        {{cutInVersion}, cli::kExitBadInput, cutInVersion + " ends early: its 13 bytes stop within the 16-byte header"},
        {{model, "-o", (dir / "crate.mdx" / "o.md3").string()}, cli::kExitCannotWrite, "cannot write " + model + ": Not a directory"},
        {{model, "--info", "--textures", nowhere}, cli::kExitUsage, "--textures: " + nowhere + " does not exist"},
        {{model, "--info", "--textures", model}, cli::kExitUsage, "--textures: " + model + " is not a folder"},
        {{(dir / "empty").string()}, cli::kExitBadInput, "no *.mdx or *.mdl files were found in the inputs"},
        {{model, "-q", "--report", nowhere}, cli::kExitCannotWrite, "cannot write " + nowhere + ": No such file or directory"},
        {{model, "--game-ready", "--package", (dir / "crate.mdx" / "p").string()}, cli::kExitCannotWrite,
         "cannot write " + model + ": Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Just the first line is compared, so further lines may follow it. If there is no line
        // break, find gives npos and substr takes the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tessaline-convert: error: " + c.err) << r.err;
        EXPECT_LE(r.err.size(), 200u) << "a short message, not a range of 300 digits";
        // One row names this path, the one with two inputs and a single -o. It must be refused
        // before either input is converted.
        EXPECT_FALSE(fs::exists(out));
    }
}

// Each number's limits are taken, and the next value past them refused.
TEST_F(CliErrors, NumbersAreTakenUpToTheirLimits) {
    // Rows come in pairs around a limit, such as 1024 and 1025 for --jobs. For --scale the test is
    // the range of a double: 1e-300 is tiny but still positive, while 1e400 is beyond the largest
    // double, about 1.8e308.
    const struct {
        const char* option;
        const char* value;
        bool taken;
    } cases[] = {
        {"--fps", "0.001", true},          {"--fps", "0.0009", false},      {"--fps", "1000", true},
        {"--fps", "1000.001", false},      {"--frame-budget", "1", true},   {"--frame-budget", "0", false},
        {"--frame-budget", "2147483648", true}, {"--frame-budget", "2147483649", false},
        {"--memory-budget", "1000000", true},   {"--memory-budget", "1000000.5", false},
        {"--max-frames", "2147483648", true},   {"--max-frames", "2147483649", false},
        {"--jobs", "1024", true},          {"--jobs", "1025", false},       {"--scale", "1e-300", true},
        {"--scale", "1e400", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        const CliResult r = runCli({model, "--check", c.option, c.value});
        // Compares whether the status is the usage error, not whether the run succeeded: a value
        // that is taken may still end in another status, for instance because the check itself
        // fails.
        EXPECT_EQ(r.code == cli::kExitUsage, !c.taken) << r.err;
    }
}

// A small file that would make an MD3 thousands of times its size is refused before anything is
// written, with the figures, in both modes; the limit moves with --max-ratio.
TEST_F(CliErrors, OutputsOutOfProportionAreRefusedWithTheFigures) {
    // A single triangle keeps the model small while the long sequence makes the frames many. An
    // MD3 spends 56 bytes on each frame and 8 on each vertex in it: 99,990 * (56 + 3 * 8) =
    // 7,999,200. Two headers of 108 bytes, one triangle of 12 and three texture coordinates of 8
    // add 252, which gives the 7,999,452 expected below.
    GeosetDesc g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    g.vertexGroups = {0, 0, 0};
    g.matrixGroups = {{0}};
    const std::vector<uint8_t> bytes = MdxBuilder()
                                           .sequences({{.name = "Long", .start = 0, .end = 6666000}})  // 99,990 frames
                                           .geosets({g})
                                           .bones({{.name = "Root", .objectId = 0}})
                                           .pivots({{0, 0, 0}})
                                           .build();
    const std::string longModel = file("long.mdx", bytes), out = (dir / "long.md3").string();
    // The limit and the message are worked out from the real size of the built model, so a change
    // in the builder does not break the expected text.
    const std::string size = std::to_string(bytes.size());
    // The error is matched as a prefix, so a row may stop early. The third row leaves the figure
    // out; its frame budget of 100000 is above the 99,990 frames, so the budget does not thin them
    // and the ratio has to refuse the file. With no arguments the default budget thins the frames,
    // and the same model passes.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string error;  // after "error: MODEL: "
    } cases[] = {
        {{"--plain"}, cli::kExitRefused, "the MD3 would be 7999452 bytes, more than the limit of " + std::to_string(1000 * bytes.size()) +
                                             " that guards against damaged files; nothing was written (1000 times the model's " +
                                             size + " bytes; --max-ratio R lifts the limit)"},
        {{"--plain", "--check"}, cli::kExitRefused, "the MD3 would be 7999452 bytes"},
        {{"--frame-budget", "100000", "--memory-budget", "1000000"}, cli::kExitRefused, "the MD3 would be "},
        {{"--plain", "--max-ratio", "100000"}, cli::kExitOk, ""},
        {{}, cli::kExitOk, ""},  // thinned to the frame budget, well within the ratio
    };
    for (const auto& c : cases) {
        // The row without arguments needs its own label, since reading the first or last element
        // of an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? "default" : c.args[0] + " " + c.args.back());
        std::vector<std::string> args = {longModel, "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == cli::kExitOk) continue;
        // rfind with position 0 can match at the start of the text alone, so this asks whether the
        // error begins with the expected words.
        EXPECT_EQ(r.err.rfind("tessaline-convert: error: " + longModel + ": " + c.error, 0), 0u) << r.err;
        // The output is not removed between rows, so the refused rows have to stay ahead of the
        // successful ones. A success placed first would leave the file and fail this check for the
        // next refusal.
        EXPECT_FALSE(fs::exists(out));
    }
}

// --plain writes what the desktop program does; what the engine would refuse in it is a warning.
TEST_F(CliErrors, APlainMd3TheEngineRefusesWarns) {
    GeosetDesc g;
    // Puts 1000 vertices on a grid 32 wide. Both coordinates end at 31 (999 / 32 = 31), so none is
    // near the 512 unit range and the vertex count is what draws the warning.
    for (int i = 0; i < 1000; ++i) g.vertices.push_back({static_cast<float>(i % 32), static_cast<float>(i / 32), 0});
    g.indices = {0, 1, 2};
    g.vertexGroups.assign(1000, 0);
    g.matrixGroups = {{0}};
    // The model is given no name, and its surface is expected as "Mesh  0", with two spaces.
    const std::string wide = file("wide.mdx", MdxBuilder().geosets({g}).bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}}).build());
    CliResult r = runCli({wide, "--plain"});
    EXPECT_EQ(r.code, cli::kExitOk);
    EXPECT_NE(r.err.find("warning: the engine would refuse this MD3: surface 0 \"Mesh  0\" has 1000 vertices; the engine "
                         "refuses more than 999 (without --plain, the MD3 fits the engine)\n"),
              std::string::npos)
        << r.err;
    // Converts the same input again without --plain, over the same wide.md3. The warning must be
    // gone, because this export is made to fit the engine's limits.
    r = runCli({wide});
    EXPECT_EQ(r.code, cli::kExitOk);
    EXPECT_EQ(r.err.find("the engine would refuse"), std::string::npos) << r.err;
}

// --strict fails on warnings that mean lost data, after writing what it could; others pass.
TEST_F(CliErrors, StrictFailsOnLostData) {
    const std::string far = file("far.mdx", crate(1000));  // beyond the 512 units an MD3 holds
    std::vector<uint8_t> cutBytes = crate();
    cutBytes.resize(cutBytes.size() - 6);  // within the last chunk
    const std::string cut = file("cut.mdx", cutBytes);
    const std::string out = (dir / "out.md3").string();
    // Here plain is the status without --strict, and has nothing to do with the --plain option
    // that some rows pass. The 70 character shader name draws a warning, as it is over the 63 an
    // MD3 holds, yet counts as no lost data. With --scale 1 the far model may not be shrunk, so
    // its vertex at 1000 stays out of range and --strict fails.
    const struct {
        std::vector<std::string> args;
        int plain, strict;
    } cases[] = {
        {{model, "-o", out}, cli::kExitOk, cli::kExitOk},
        {{model, "-o", out, "--plain", "--shader", std::string(70, 's')}, cli::kExitOk, cli::kExitOk},  // no data lost
        {{far, "-o", out, "--plain"}, cli::kExitOk, cli::kExitStrict},
        {{far, "-o", out}, cli::kExitOk, cli::kExitOk},  // scaled to fit, nothing lost
        {{far, "-o", out, "--scale", "1"}, cli::kExitOk, cli::kExitStrict},
        {{cut, "-o", out}, cli::kExitOk, cli::kExitStrict},
        {{cut, "-o", out, "--plain"}, cli::kExitOk, cli::kExitStrict},
        {{model, "-o", out, "--geosets", "0", "--sequence", "0"}, cli::kExitOk, cli::kExitOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        EXPECT_EQ(runCli(c.args).code, c.plain);
        std::vector<std::string> strict = c.args;
        strict.push_back("--strict");
        const CliResult r = runCli(strict);
        EXPECT_EQ(r.code, c.strict) << r.err;
        EXPECT_TRUE(fs::exists(out));
        // Removed after both runs, so the next row cannot pass on a file this one left.
        fs::remove(out);
    }
}

// The program itself, its standard output a pipe whose reader goes, a full device, or a named pipe
// nothing reads: each is an error saying so (exit 5), never an end by SIGPIPE or a wait for ever.
TEST_F(CliErrors, OutputThatGoesNowhereFails) {
    GeosetDesc g;
    // 2000 vertices over 150 frames (10000 ms at 15 per second) at 8 bytes each come to 2.4
    // million bytes in the plain export. That is far more than a pipe buffers, so the program is
    // still writing when head leaves after 10 bytes. A small model could fit in the buffer and
    // succeed.
    for (int i = 0; i < 2000; ++i) g.vertices.push_back({static_cast<float>(i % 40), static_cast<float>(i / 40), 0});
    // A fan around vertex 0: i runs from 1 to 1998, giving 1998 triangles. The sum i + 1 is an
    // int, so it has to be cast back for the list of 16-bit indices.
    for (uint16_t i = 1; i + 1 < 2000; ++i) g.indices.insert(g.indices.end(), {0, i, static_cast<uint16_t>(i + 1)});
    g.vertexGroups.assign(2000, 0);
    g.matrixGroups = {{0}};
    const std::string big = file("big.mdx", MdxBuilder()
                                                .sequences({{.name = "Stand", .start = 0, .end = 10000}})
                                                .geosets({g})
                                                .bones({{.name = "Root", .objectId = 0}})
                                                .pivots({{0, 0, 0}})
                                                .build());
    // Opening a named pipe for writing normally blocks until some program opens it for reading,
    // and nothing here does.
    ASSERT_EQ(::mkfifo((dir / "unread").c_str(), 0600), 0);
    const std::string exe = TESS_CONVERT_EXE;
    // The status comes from PIPESTATUS[0] where there is a pipeline, because $? would be that of
    // head. The commands write their errors to the relative name err, which works because the
    // shell changes to the test's folder first.
    const struct {
        std::string command;  // run by bash; prints the program's exit status last
        std::string error;
    } cases[] = {
        {exe + " '" + big + "' --plain -o - 2>err | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}", "standard output: Broken pipe"},
        {exe + " '" + big + "' -o - 2>err | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}", "standard output: Broken pipe"},
        {exe + " --info '" + model + "' >/dev/full 2>err; echo $?", "standard output: No space left on device"},
        {exe + " --info --json '" + model + "' >/dev/full 2>err; echo $?", "standard output: No space left on device"},
        {exe + " --check --json '" + model + "' >/dev/full 2>err; echo $?", "standard output: No space left on device"},
        {exe + " '" + model + "' -o unread 2>err; echo $?", "unread: no program opened the named pipe for reading within 3 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // popen starts sh, but PIPESTATUS belongs to bash, so the command is passed to bash -c in
        // single quotes. Each quote inside it becomes '\'': close the string, add an escaped
        // quote, open it again. Without this the quotes around the paths would end the command
        // early.
        FILE* shell = ::popen(("cd '" + dir.string() + "' && bash -c '" + std::regex_replace(c.command, std::regex("'"), "'\\''") + "'").c_str(), "r");
        ASSERT_NE(shell, nullptr);
        char status[16] = {};
        // The commands send everything but the final echo elsewhere, so the first line read is the
        // status. Reading nothing means that the shell itself did not run the command.
        ASSERT_NE(std::fgets(status, sizeof status, shell), nullptr);
        ::pclose(shell);
        EXPECT_EQ(std::atoi(status), cli::kExitCannotWrite);
        // Each command truncates err when it starts, so this holds the messages of the current row
        // alone.
        std::ifstream in(dir / "err");
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(err.find("tessaline-convert: error: cannot write " + c.error + "\n"), std::string::npos) << err;
    }
}

TEST_F(CliErrors, StandardInputAndOutput) {
    const std::vector<uint8_t> bytes = crate();
    const std::string expected = (dir / "crate.md3").string();
    // Without -o the MD3 goes beside the model as crate.md3. This run has to come first, since its
    // file is the reference for the streamed output below.
    ASSERT_EQ(runCli({model, "--plain"}).code, cli::kExitOk);
    std::ifstream in(expected, std::ios::binary);
    const std::string md3((std::istreambuf_iterator<char>(in)), {});

    // The MD3 alone on standard output; what was written is said on the error stream.
    CliResult r = runCli({"-", "-o", "-", "--plain"}, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_EQ(r.out, md3);
    EXPECT_EQ(r.err, "Wrote standard output: 1 surface, 15 frames, " + std::to_string(md3.size()) + " bytes\n");
    // With -q the line about what was written goes too, but the bytes on standard output must stay
    // the same.
    r = runCli({model, "-o", "-", "-q", "--plain"});
    EXPECT_EQ(r.out, md3);
    EXPECT_EQ(r.err, "");
    r = runCli({"-", "-o", (dir / "piped.md3").string()}, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_TRUE(fs::exists(dir / "piped.md3"));
    r = runCli({model, "-o", "-"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    // The first four bytes are the MD3's own tag, so no message has got onto standard output ahead
    // of it.
    EXPECT_EQ(r.out.substr(0, 4), "IDP3");
    EXPECT_NE(r.err.find("Wrote standard output (game-ready)"), std::string::npos) << r.err;
    // --info takes standard input without needing -o. Four bytes are a correct tag but stop inside
    // the 16-byte header, so the input is refused.
    EXPECT_EQ(runCli({"-", "--info"}, "MDLX").code, cli::kExitBadInput);
}

}  // namespace
}  // namespace tess::test
