// Several inputs at once: folders searched for models, outputs mirrored under --out-dir, a broken
// model that fails alone, the report, --check over many files, the job count, and a conversion
// killed half way that leaves nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "cli/batch.h"
#include "cli/memory_budget.h"
#include "cli/cli.h"
#include "tests/support/cli_runner.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/pass_through_mount.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// A fan of triangles over `vertices` vertices, one bone, one sequence of `length` ms.
std::vector<uint8_t> fan(int vertices, float x = 0, int32_t length = 1000) {
    // Vertices are laid out in rows of seven, so vertex 8 sits at (x + 1, 1, 0), and each triangle
    // joins vertex 0 to the next two: four vertices give (0,1,2) and (0,2,3). Indices are 16 bits
    // wide, which bounds the vertex count. No normals are set.
    GeosetDesc g;
    for (int i = 0; i < vertices; ++i) g.vertices.push_back({x + static_cast<float>(i % 7), static_cast<float>(i / 7), 0});
    for (int i = 1; i + 1 < vertices; ++i) g.indices.insert(g.indices.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
    g.vertexGroups.assign(static_cast<size_t>(vertices), 0);
    g.matrixGroups = {{0}};
    MdxBuilder b;
    b.model("Fan");
    b.sequences({{.name = "Stand", .start = 0, .end = length}});
    b.geosets({g});
    b.bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}});
    return b.build();
}

std::string slurp(const fs::path& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string rather than failing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> filesUnder(const fs::path& root) {
    // Paths are relative to the root, so trees in different places can be compared. Folders are
    // not listed, and a root that does not exist throws.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.insert(e.path().lexically_relative(root).string());
    return names;
}

// Fixture that gives each test an empty folder of its own and removes it afterwards, together with
// helpers to fill it.
class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folder. Process ids are reused, so leftovers of an earlier run are cleared before it is
        // created.
        dir = fs::temp_directory_path() / ("tess_batch_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::create_directories((dir / name).parent_path());
        // The stream is a temporary destroyed at the end of the statement, so the bytes are
        // written out before the path is handed to a converter.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
    // The usual folder: three models (one whose coordinates are clamped), a broken one, a text file.
    void makeModels() {
        // Upper and lower case extensions and several depths are mixed on purpose. far.mdx starts
        // at x = 1000, past the roughly 512 units an MD3's 16-bit coordinates in 1/64 steps can
        // hold. The two broken ones do not begin with MDLX, and notes.txt must not be counted,
        // which leaves five models.
        file("models/a.mdx", fan(4));
        file("models/sub/B.MDX", fan(5));
        file("models/sub/deeper/far.mdx", fan(4, 1000));
        file("models/broken.mdx", {'n', 'o', 'p', 'e'});
        file("models/only/broken/here.mdx", {'M', 'D', 'L'});
        file("models/notes.txt", {'x'});
    }
    fs::path dir;
};

TEST_F(Batch, AFolderIsConvertedMirroredAndReportedWithTheBrokenModelFailingAlone) {
    makeModels();
    const fs::path out = dir / "out", report = dir / "report.json";
    // --plain matters here: with it far.mdx is clamped and warned about, while the terminal test
    // below runs without it and expects that model among those simply converted.
    const CliResult r = runCli({"--plain", "--out-dir", out.string(), "--report", report.string(), (dir / "models").string()});
    EXPECT_EQ(r.code, cli::kExitBadInput) << "the worst status of all: " << r.err;
    // The tree below the given folder is repeated under the output folder, with the extension
    // replaced whatever its case: sub/B.MDX becomes sub/B.md3.
    EXPECT_EQ(filesUnder(out), (std::set<std::string>{"a.md3", "sub/B.md3", "sub/deeper/far.md3"}));
    EXPECT_FALSE(fs::exists(out / "only")) << "no folder is left for a model that failed";
    // The conversion of each is the single conversion's.
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--plain", "-o", (dir / "single.md3").string()}).code, 0);
    EXPECT_EQ(slurp(out / "a.md3"), slurp(dir / "single.md3"));

    // Off a terminal: one line per model, the broken one's error, each warning naming its model,
    // then the summary.
    EXPECT_NE(r.err.find("error: " + (dir / "models/broken.mdx").string() + " is not an MDX file"), std::string::npos) << r.err;
    // 60 is one axis of 4 vertices over 15 frames; y and z stay in range.
    EXPECT_NE(r.err.find("warning: " + (dir / "models/sub/deeper/far.mdx").string() + ": 60 coordinate values"), std::string::npos)
        << r.err;
    // Each line is searched for on its own because jobs may finish in any order, and the text
    // stops at the bracket because the time after it varies.
    for (const char* line : {"/models/a.mdx: converted (", "/models/broken.mdx: failed (", "/models/sub/B.MDX: converted (",
                             "/models/sub/deeper/far.mdx: warned ("})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\n\[5/5\] )"))) << r.err;
    // The final $ requires the summary to be the last thing printed, with the elapsed time left
    // open.
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(tessaline-convert: 5 models: 2 converted, 1 with warnings, 2 failed, in [^\n]+\n$)")))
        << r.err;
    EXPECT_EQ(r.err.find("(0.00 s)"), std::string::npos) << "no zero timings: " << r.err;
    EXPECT_EQ(r.out, "") << "the files written are listed with -v only";

    const std::string json = slurp(report);
    const std::string a = (out / "a.md3").string();
    // Each piece ends before a value that differs from run to run or machine to machine, such as
    // the seconds and the job count. The exit field of a model is its own status, 3 for the broken
    // one, and 0 even for the one with a warning.
    for (const std::string& expected : {
             std::string("{\n  \"reportVersion\": 2,\n  \"models\": [\n"),
             "{\"input\": \"" + (dir / "models/a.mdx").string() + "\", \"status\": \"converted\", \"exit\": 0, \"error\": null, "
             "\"skipped\": null,\n     \"outputs\": [\"" + a + "\"],\n     \"warnings\": [],\n     \"notes\": [],\n"
             "     \"surfaces\": 1, \"frames\": 15, \"bytes\": " + std::to_string(fs::file_size(a)) + ", \"seconds\": ",
             "\"status\": \"failed\", \"exit\": 3, \"error\": \"" + (dir / "models/broken.mdx").string() +
                 " is not an MDX file (it does not start with MDLX)\", \"skipped\": null,\n     \"outputs\": [],",
             std::string("\"status\": \"warned\", \"exit\": 0, \"error\": null,"),
             std::string("{\"code\": \"clamped\", \"lostData\": true, \"message\": \"60 coordinate values lie beyond"),
             std::string("\"summary\": {\"models\": 5, \"converted\": 2, \"warned\": 1, \"skipped\": 0, \"failed\": 2, \"jobs\": "),
         })
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin\n" << json;
    // Python serves as an independent JSON parser where it is installed; elsewhere this part is
    // passed over and the text checks above have to do.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert len(d[\"models\"]) == 5' '" +
                               report.string() + "'").c_str()),
                  0)
            << "the report is JSON";
    }
}

// A game's folders hold many models of particles alone, and most units' materials need the shader
// script: the first are skipped, the second said once, and neither makes the batch fail or warn.
TEST_F(Batch, NothingToDrawIsSkippedAndANoteIsSaidOnce) {
    // Builds a one-triangle model whose additive layer always raises the shader script note, so
    // whether the texture can be found is the only thing that differs between the models below.
    const auto skinned = [](const char* texture) {
        GeosetDesc g;
        g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        g.indices = {0, 1, 2};
        g.matrixGroups = {{0}};
        return MdxBuilder()
            .sequences({{.name = "Stand", .start = 0, .end = 500}})
            .materials({{.layers = {{.filterMode = 3}}}})  // additive: only a shader script draws it so
            .textures({{.path = texture}})
            .geosets({g})
            .bones({{.name = "Root", .objectId = 0}})
            .pivots({{0, 0, 0}})
            .build();
    };
    // One byte is enough, as the test needs the file only to be found. Lost.blp is never created,
    // which gives lost.mdx its warning.
    file("models/Textures/Glow.blp", {'x'});
    file("models/glow1.mdx", skinned("Textures\\Glow.blp"));
    file("models/glow2.mdx", skinned("Textures\\Glow.blp"));
    const std::string lost = file("models/lost.mdx", skinned("Textures\\Lost.blp"));
    // A bone and a pivot without any geoset: readable, but with nothing to draw.
    const std::string sparks = file("models/sparks.mdx", MdxBuilder().bones({{.name = "Emitter", .objectId = 0}}).pivots({{0, 0, 0}}).build());
    const fs::path report = dir / "report.json";

    CliResult r = runCli({"--out-dir", (dir / "out").string(), "--report", report.string(), (dir / "models").string()});
    // Neither the skipped model nor the warning raises the batch's status.
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_EQ(r.err.find("sparks.mdx: the model"), std::string::npos) << "a skipped model is named with -v only: " << r.err;
    EXPECT_NE(r.err.find("/models/sparks.mdx: skipped (nothing to draw, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: " + lost + ": texture 0 (Textures\\Lost.blp) was not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("note: " + lost), std::string::npos) << "notes are for the summary: " << r.err;
    // The note closes the output and counts 3 of 4: both glow models and lost.mdx, but not the
    // skipped one. lost.mdx is the one counted with warnings.
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\ntessaline-convert: 4 models: 2 converted, 1 with warnings, 1 skipped, 0 failed, in [^\n]+\n)"
                                                    R"(tessaline-convert: note: 3 of 4 models: some materials need the shader script [^\n]+\n$)")))
        << r.err;
    const std::string json = slurp(report);
    for (const std::string& expected : {
             "{\"input\": \"" + sparks + "\", \"status\": \"skipped\", \"exit\": 0, \"error\": null, \"skipped\": \"nothing to draw\",",
             std::string("\"notes\": [\n       {\"code\": \"shaderScript\", \"message\": \"some materials need the shader script"),
             std::string("\"summary\": {\"models\": 4, \"converted\": 2, \"warned\": 1, \"skipped\": 1, \"failed\": 0,"),
         })
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin\n" << json;

    // With -v the skipped model and the notes are named one by one, the opposite of the checks on
    // the first run.
    r = runCli({"--out-dir", (dir / "verbose").string(), "-v", (dir / "models").string()});
    EXPECT_NE(r.err.find("skipped " + sparks + ": the model has nothing to draw"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("note: " + lost + ": some materials need the shader script"), std::string::npos) << r.err;
    // On its own, the same model is refused with a status of its own.
    r = runCli({sparks});
    EXPECT_EQ(r.code, cli::kExitRefused);
    // rfind() with position 0 matches only at the very start, so this error must be the first
    // thing printed.
    EXPECT_EQ(r.err.rfind("tessaline-convert: error: " + sparks + ": the model has nothing to draw", 0), 0u) << r.err;
}

// A link of a model's name that leads nowhere is a model that fails, said with its reason; a link
// to a model is converted as the model.
TEST_F(Batch, LinksThatLeadNowhereAreFailedInputs) {
    file("models/a.mdx", fan(4));
    // A link's target is taken relative to the link's own folder and need not exist when the link
    // is made. That also allows the two loop links, each naming the other.
    fs::create_symlink("gone.mdx", dir / "models/dangling.mdx");
    fs::create_symlink("loop-b.mdx", dir / "models/loop-a.mdx");
    fs::create_symlink("loop-a.mdx", dir / "models/loop-b.mdx");
    fs::create_symlink("a.mdx", dir / "models/alias.mdx");
    const CliResult r = runCli({"--out-dir", (dir / "out").string(), (dir / "models").string()});
    EXPECT_EQ(r.code, cli::kExitBadInput) << r.err;
    const std::string models = (dir / "models").string();
    // The error texts end in a line break, so nothing may follow the reason given.
    for (const std::string& line : {"error: cannot read " + models + "/dangling.mdx: it is a symbolic link to gone.mdx, which does not exist\n",
                                    "error: cannot read " + models + "/loop-a.mdx: it is a symbolic link in a loop of links\n",
                                    std::string("/models/dangling.mdx: failed ("), std::string("/models/alias.mdx: converted (")})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // a.mdx and alias.mdx are the two converted; the dangling link and both halves of the loop are
    // the three failures.
    EXPECT_NE(r.err.find("5 models: 2 converted, 0 with warnings, 3 failed"), std::string::npos) << r.err;
}

// Names that would be cut alike stay apart; names that come out the same are refused, naming both,
// in a batch and against a package another model left in the folder (unless --replace).
TEST_F(Batch, NoTwoModelsShareAName) {
    // The names share their first 26 characters and differ only in the last one, so plain cutting
    // would turn them into the same name.
    const std::string a = file("models/campaign_chapter_one_unit_a.mdx", fan(4));
    const std::string b = file("models/campaign_chapter_one_unit_b.mdx", fan(5));
    const fs::path game = dir / "game";
    CliResult r = runCli({"--package", game.string(), a, b});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    std::set<std::string> packages;
    for (const auto& e : fs::directory_iterator(game / "models")) packages.insert(e.path().filename().string());
    EXPECT_EQ(packages.size(), 2u) << "two models, two packages";

    // "Foot Man" and "foot_man" both come out as "foot_man", once lower case and an underscore for
    // the space are applied.
    const std::string spaced = file("more/Foot Man.mdx", fan(4)), underscored = file("more/foot_man.mdx", fan(5));
    // Run once into a package folder and once beside the models, since skins and shaders carry the
    // name in both cases. One job makes the order certain: the first input takes the name and the
    // second is refused. The package from the first round stays in the game folder for the checks
    // that follow.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--package", game.string()}, std::vector<std::string>{}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-j", "1", spaced, underscored});
        r = runCli(all);
        EXPECT_EQ(r.code, cli::kExitRefused) << r.err;
        EXPECT_NE(r.err.find("error: " + underscored + ": its name \"foot_man\" (its package's, skin's and shaders') is that of " +
                             spaced),
                  std::string::npos)
            << r.err;
    }

    // Another model, of that name, converted into the package folder later.
    const std::string other = file("elsewhere/Foot-Man.mdx", MdxBuilder().model("Peasant").geosets({{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        .indices = {0, 1, 2}, .vertexGroups = {0, 0, 0}, .matrixGroups = {{0}}}}).bones({{.name = "Root", .objectId = 0}}).pivots({{0, 0, 0}}).build());
    fs::rename(dir / "elsewhere/Foot-Man.mdx", dir / "elsewhere/foot_man.mdx");
    // The file name now yields "foot_man", while the model inside is called "Peasant". The package
    // in the folder came from a model named "Fan", and that is how the two are told apart.
    const std::string peasant = (dir / "elsewhere/foot_man.mdx").string();
    const std::string before = slurp(game / "models/foot_man/foot_man.md3");
    r = runCli({peasant, "--package", game.string()});
    EXPECT_EQ(r.code, cli::kExitRefused) << r.err;
    EXPECT_NE(r.err.find("error: " + peasant + ": " + (game / "models/foot_man").string() +
                         " holds the package of another model, \"Fan\"; --replace replaces it"),
              std::string::npos)
        << r.err;
    // The refusal must leave the existing package untouched, byte for byte.
    EXPECT_EQ(slurp(game / "models/foot_man/foot_man.md3"), before);
    EXPECT_EQ(runCli({spaced, "--package", game.string()}).code, cli::kExitOk) << "the same model again replaces its own";
    EXPECT_EQ(runCli({peasant, "--package", game.string(), "--replace"}).code, cli::kExitOk);
    // The replacement has other geometry, so differing bytes show that --replace really wrote it.
    EXPECT_NE(slurp(game / "models/foot_man/foot_man.md3"), before);
}

// Where the run cannot write is found before any model is converted.
TEST_F(Batch, DestinationsAreCheckedBeforeAnyWork) {
    makeModels();
    const std::string models = (dir / "models").string();
    // The cases are a file in a folder that does not exist, a folder where a file is needed, and a
    // file where a folder is needed.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--report", (dir / "none/r.json").string()}, "cannot write " + (dir / "none/r.json").string() + ": No such file or directory"},
        {{"--report", models}, "cannot write " + models + ": Is a directory"},
        {{"--out-dir", (dir / "models/a.mdx").string()}, "cannot write " + (dir / "models/a.mdx").string() + ": Not a directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(models);
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, cli::kExitCannotWrite);
        // The whole error output is compared, so a single progress line from a model would make
        // this fail.
        EXPECT_EQ(r.err, "tessaline-convert: error: " + c.error + "\n");
        EXPECT_FALSE(fs::exists(dir / "models/a.md3")) << c.error;
    }
}

// The batch's status is the worst of its models', whichever fails first; a refusal by design does
// not hide a file that could not be written.
TEST_F(Batch, TheWorstStatusWinsInEitherOrder) {
    const std::string broken = file("broken.mdx", {'n', 'o', 'p', 'e'});  // 3: cannot be read
    // Sequences come out at 15 frames per second, so 2000 ms gives 30 frames. The blocked model
    // keeps the usual 1000 ms, and its 15 frames pass the same limit.
    const std::string refused = file("long.mdx", fan(3, 0, 2000));        // 1: 30 frames, past --max-frames 20
    const std::string blocked = file("blocked.mdx", fan(3));              // 5: its output is a folder
    // A folder standing under the output's name cannot be replaced by a file, so writing fails
    // there.
    fs::create_directories(dir / "out" / "blocked.md3");
    // Each pair is run in both orders, and one job keeps the inputs in the order given, so neither
    // the first nor the last failure can pass for the worst one.
    for (const auto& [first, second, worst] : {std::tuple{broken, refused, cli::kExitBadInput},
                                               std::tuple{refused, broken, cli::kExitBadInput},
                                               std::tuple{refused, blocked, cli::kExitCannotWrite},
                                               std::tuple{blocked, refused, cli::kExitCannotWrite}}) {
        const CliResult r = runCli({"-j", "1", "--max-frames", "20", "--out-dir", (dir / "out").string(), first, second});
        EXPECT_EQ(r.code, worst) << first << " then " << second << ": " << r.err;
        EXPECT_NE(r.err.find("0 converted, 0 with warnings, 2 failed"), std::string::npos) << r.err;
    }
}

TEST_F(Batch, JobsWriteTheSameFilesAndSharedOutputsAreRefused) {
    makeModels();
    // Without the broken models the batch ends with status 0, which the loop below asserts.
    fs::remove(dir / "models/broken.mdx");
    fs::remove_all(dir / "models/only");
    for (const char* jobs : {"1", "3"})
        ASSERT_EQ(runCli({"-q", "-j", jobs, "--out-dir", (dir / "out" / jobs).string(), (dir / "models").string()}).code, 0);
    // A file that the run with three jobs did not write reads as empty and so shows up as a
    // difference.
    for (const std::string& name : filesUnder(dir / "out/1")) EXPECT_EQ(slurp(dir / "out/1" / name), slurp(dir / "out/3" / name)) << name;

    // A file given on its own goes straight under the folder; two of one name cannot both go there.
    const std::string other = file("elsewhere/a.mdx", fan(6));
    // Both inputs are named a.mdx and would go to flat/a.md3. The first one still writes it, as
    // the output checked below shows, and the second is refused before it can overwrite that file.
    const CliResult r = runCli({"--out-dir", (dir / "flat").string(), (dir / "models/a.mdx").string(), other, "-v"});
    EXPECT_EQ(r.code, cli::kExitRefused);
    EXPECT_NE(r.err.find("error: " + other + ": another input already writes " + (dir / "flat/a.md3").string()), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Wrote " + (dir / "flat/a.md3").string()), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 inputs, "), std::string::npos) << "-v says the job count: " << r.err;
}

// Redrawn in place, never wider than the terminal: a line that wraps cannot be drawn over.
TEST_F(Batch, ProgressOnATerminalIsOneLineRedrawn) {
    makeModels();
    // A sixth model with a name longer than the terminal is wide and with letters of more than one
    // byte, so that both cutting and counting of columns are exercised.
    file("models/a folder whose name is far too long for a narrow terminal/ünïcödé model.mdx", fan(4));
    // The last arguments make the error output a terminal 60 columns wide.
    const CliResult r = runCli({"--out-dir", (dir / "out").string(), (dir / "models").string()}, "", true, 60);
    // The carriage return goes back to the start of the line and the escape sequence clears it to
    // its end, so each state overwrites the one before.
    EXPECT_NE(r.err.find("\r\033[K[6/6] "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("a.mdx: converted ("), std::string::npos) << "no line per model on a terminal";
    // Without --plain the far model converts without a warning, so all four readable models count
    // as converted.
    EXPECT_NE(r.err.find("6 models: 4 converted"), std::string::npos) << r.err;
    const std::string clear = "\r\033[K[";
    for (size_t at = r.err.find(clear); at != std::string::npos; at = r.err.find(clear, at + 1)) {
        // Steps past the clearing sequence but keeps its last character, the bracket, which is the
        // first one visible.
        const size_t start = at + clear.size() - 1;
        // The drawn text runs to the next carriage return or line break. For the last one there
        // may be none; npos is then cut down to the end of the string.
        const std::string drawn = r.err.substr(start, std::min(r.err.find_first_of("\r\n", start), r.err.size()) - start);
        // Counts characters rather than bytes by leaving out UTF-8 continuation bytes, those of
        // the form 10xxxxxx: "ü" is C3 BC and counts once.
        const auto columns = std::count_if(drawn.begin(), drawn.end(), [](char c) { return (c & 0xC0) != 0x80; });
        // 59 leaves the last of the 60 columns free.
        EXPECT_LE(columns, 59) << drawn;
    }
}

TEST_F(Batch, CheckTakesSeveralFilesAndFolders) {
    file("models/a.mdx", fan(4));
    fs::create_directories(dir / "md3/sub");
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--game-ready", "-o", (dir / "md3/ready.md3").string()}).code, 0);
    // The upper case extension checks that a folder search for MD3 files ignores case too, and the
    // subfolder that it goes down.
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--plain", "-o", (dir / "md3/sub/plain.MD3").string()}).code, 0);
    file("md3/notes.txt", {'x'});

    CliResult r = runCli({"--check", "-j", "2", (dir / "md3").string()});
    EXPECT_EQ(r.code, cli::kExitCheckFailed) << "the plain MD3 has no normals: " << r.out;
    EXPECT_NE(r.out.find("ready.md3: the engine loads this file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("plain.MD3: the engine loads this file but gets some of it wrong"), std::string::npos) << r.out;
    // A file that loads but is partly wrong counts as failed in a check, not as a warning, and the
    // text file is not counted.
    EXPECT_NE(r.err.find("2 models: 1 clean, 0 with warnings, 1 failed"), std::string::npos) << r.err;

    r = runCli({"--check", "--json", (dir / "md3/ready.md3").string(), (dir / "md3/sub/plain.MD3").string()});
    EXPECT_EQ(r.code, cli::kExitCheckFailed);
    // With --json the results form one array in the order of the inputs. [\s\S] is used because a
    // dot does not match the line breaks inside an entry.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(^\[\n\{"file": "[^"]*ready\.md3", "loads": true, "clean": true, [\s\S]*\},\n)"
                                                    R"(\{"file": "[^"]*plain\.MD3", "loads": true, "clean": false, [\s\S]*\}\n\]\n$)")))
        << r.out;
}

TEST(BatchJobs, MemoryBoundsTheJobCount) {
    cli::Options options;
    // Ten items, with 8 passed as the processor count, so a result of 8 means that memory did not
    // hold the number down.
    const std::vector<cli::BatchItem> small(10, cli::BatchItem{.size = 1000});
    std::vector<cli::BatchItem> mixed = small;
    mixed[3].size = 100ull << 20;  // one model of 100 MiB
    const uint64_t gib = 1ull << 30, unknown = 0;
    EXPECT_EQ(cli::chooseJobs(options, small, 64 * gib, 8), 8);
    // A memory size of 0 means that it is not known, and then it sets no bound.
    EXPECT_EQ(cli::chooseJobs(options, small, unknown, 8), 8);
    EXPECT_EQ(cli::chooseJobs(options, std::vector<cli::BatchItem>(3), 64 * gib, 8), 3) << "no more jobs than models";
    // The memory given is exactly what the large model and one small one need together, so the
    // largest models set the count and a third job would not fit.
    EXPECT_EQ(cli::chooseJobs(options, mixed, cli::expectedPeakBytes(100ull << 20) + cli::expectedPeakBytes(1000), 8), 2);
    EXPECT_EQ(cli::chooseJobs(options, mixed, 1, 8), 1) << "always one";
    // A job count given by the user is taken over the 8 that would be chosen.
    options.jobs = 2;
    EXPECT_EQ(cli::chooseJobs(options, small, 64 * gib, 8), 2);
}

// The estimate once the model is read grows with its frames, more for the game-ready image built
// in memory; the budget lets a job pass only when its estimate fits beside the others'.
TEST(BatchJobs, TheBudgetHoldsJobsBackUntilTheirPeakFits) {
    // 4000 ms is 60 frames. An MD3 stores 8 bytes per vertex and frame, so the frames alone take
    // 1000 * 60 * 8 = 480,000 bytes, far more than the model's own file.
    const std::vector<uint8_t> bytes = fan(1000, 0, 4000);
    const MdxLoad load = readMdxDocument(bytes);
    cli::Options plain, gameReady, everySequence;
    gameReady.gameReady = everySequence.gameReady = true;
    everySequence.sequences = "all";
    const uint64_t md3 = 1000ull * 60 * 8;  // 60 frames of 1000 vertices
    EXPECT_GE(cli::expectedPeakBytes(*load.document, plain, bytes.size()), md3);
    // The game-ready image is held in memory as well, so at least twice the frame data is
    // expected.
    EXPECT_GE(cli::expectedPeakBytes(*load.document, gameReady, bytes.size()), 2 * md3);

    cli::MemoryBudget budget(100);
    // Nothing else is held at this point, so a request above the whole budget is let through
    // instead of waiting forever.
    budget.acquire(150);  // one job always runs, however large
    budget.release(150);
    budget.acquire(80);
    std::atomic<bool> released{false};
    std::thread second([&] {
        // Blocks while the first 80 are held, since 160 would pass the budget of 100.
        budget.acquire(80);
        EXPECT_TRUE(released.load()) << "both jobs held 160 of 100 at once";
        budget.release(80);
    });
    // Gives the second thread time to reach acquire(); a budget that let it straight through would
    // be caught with the flag still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The flag has to be set before the release. In the other order the second thread could wake
    // and read false although the budget had behaved.
    released = true;
    budget.release(80);
    // The thread uses the budget and the flag by reference, so it must end before they go out of
    // scope.
    second.join();
}

// The program itself, killed while it writes a large MD3: nothing is left beside the model.
TEST_F(Batch, AKilledConversionLeavesNothing) {
    // Many vertices over a very long sequence make the output large enough to be caught while it
    // is being written.
    const std::string model = file("big.mdx", fan(3000, 0, 400000));
    // SIGTERM can be handled by the program but SIGKILL cannot, so the second round passes only if
    // the unfinished output needs no clean-up by the program itself.
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(TESS_CONVERT_EXE, TESS_CONVERT_EXE, model.c_str(), "--plain", "--literal-pose", "--max-ratio", "100000", "-q", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the program holds a file open in the folder: the output being written.
        bool writing = false;
        // Looks every 5 ms, up to 2000 times, so for about ten seconds at most.
        for (int i = 0; i < 2000 && !writing; ++i) {
            std::error_code ec;
            // The entries are links to the files the process has open. They can vanish between
            // listing and reading, or with the process, so errors go into ec instead of being
            // thrown.
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec)) {
                const fs::path target = fs::read_symlink(fd.path(), ec);
                // The model being read is open in the same folder and has to be left out, or the
                // signal would come before any writing had begun.
                if (!ec && target.string().rfind(dir.string(), 0) == 0 && target.filename() != "big.mdx") writing = true;
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing) << "the conversion never started writing";
        ::kill(child, signal);
        int status = 0;
        // Waiting for the child to end makes sure that nothing can still change the folder when it
        // is listed.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // True only if the signal itself ended the process; a program that caught SIGTERM and then
        // exited normally would not pass.
        EXPECT_TRUE(WIFSIGNALED(status)) << "it finished before it was killed: make the model larger";
        EXPECT_EQ(filesUnder(dir), std::set<std::string>{"big.mdx"});
    }
}

// A package that no longer fits (the file-size limit stands for a full disk here) fails, and the
// package it would have replaced is there as it was.
TEST_F(Batch, APackageThatDoesNotFitLeavesThePreviousOne) {
    const std::string unit = file("unit.mdx", fan(40));
    const fs::path game = dir / "game";
    ASSERT_EQ(runCli({unit, "--package", game.string()}).code, cli::kExitOk);
    // Maps each file's path to its bytes, so a changed, added or removed file all make the maps
    // differ.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(game))
        if (e.is_regular_file()) before[e.path().string()] = slurp(e.path());
    file("unit.mdx", fan(3000, 0, 20000));  // the same model grown: its MD3 passes the limit
    // bash counts this limit in blocks of 1024 bytes, so 256 KiB per file; 3000 vertices over 300
    // frames need about 7 MB. exec replaces the shell, so the status seen below is the converter's
    // own. The paths stand in single quotes because the whole command is put in double quotes.
    const std::string command = "ulimit -f 256; exec '" + std::string(TESS_CONVERT_EXE) + "' '" + unit + "' --package '" +
                                game.string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(("bash -c \"" + command + "\"").c_str());
    // Going past the limit raises SIGXFSZ, which ends a process by default. The program has to
    // outlive it and report the failed write with its own status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == cli::kExitCannotWrite) << slurp(dir / "err");
    EXPECT_NE(slurp(dir / "err").find("File too large"), std::string::npos) << slurp(dir / "err");
    std::map<std::string, std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(game))
        if (e.is_regular_file()) after[e.path().string()] = slurp(e.path());
    // Comparing inside EXPECT_TRUE keeps the bytes of whole packages out of the failure message.
    EXPECT_TRUE(after == before) << "the previous package changed";
}

// A batch stopped by a signal at a moment drawn at random, on a file system without unnamed
// temporary files (a FUSE pass-through): no temporary file is left, and every package in the game
// folder is whole, as the batch that was not stopped wrote it.
TEST_F(Batch, AStoppedBatchLeavesNoTemporaryAndNoHalfPackage) {
    const fs::path mounted = dir / "mounted";
    // The mount is a local object, so it is destroyed at the end of the test body, before
    // TearDown() removes the folder. Everything below has to go through the mounted path to meet
    // the file system's limits.
    const PassThroughMount mount((dir / "source").string(), mounted.string());
    // A machine that cannot mount it skips the test and gives the reason.
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();
    for (int i = 0; i < 12; ++i) {
        const fs::path model = mounted / "models" / ("unit" + std::to_string(i) + ".mdx");
        fs::create_directories(model.parent_path());
        // The models have between 1500 and 2050 vertices, so the four jobs finish at different
        // moments and a signal can find them in different stages.
        const std::vector<uint8_t> bytes = fan(1500 + 50 * i, 0, 8000);
        std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string models = (mounted / "models").string();
    // Starts the converter with four jobs and returns the child's process id at once; the caller
    // must wait for it. The argument pointers refer to strings that outlive the exec, and a child
    // whose exec fails leaves with 127 instead of running on as a second copy of the test.
    const auto run = [&](const std::vector<std::string>& args) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<const char*> argv = {TESS_CONVERT_EXE, "-q", "-j", "4"};
            for (const std::string& a : args) argv.push_back(a.c_str());
            argv.push_back(models.c_str());
            argv.push_back(nullptr);
            ::execv(TESS_CONVERT_EXE, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        return child;
    };
    // Reads a whole tree keyed by path relative to its root, so the game folder can be compared
    // with the reference folder.
    const auto whole = [&](const fs::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files[e.path().lexically_relative(root).string()] = slurp(e.path());
        return files;
    };
    int status = 0;
    const pid_t reference = run({"--package", (mounted / "reference").string()});
    ASSERT_EQ(::waitpid(reference, &status, 0), reference);
    // The reference must be complete, since every later comparison is made against it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::map<std::string, std::string> complete = whole(mounted / "reference");

    // The seed is fixed, so the delays are the same in every run and only the timing of the
    // processes varies.
    std::mt19937 random(5);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    // The kind of output alternates every round and the signal changes in steps of three, so the
    // twelve rounds meet each of the six pairings twice.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const bool package = round % 2 == 0;
        const fs::path out = mounted / (package ? "game" : "out");
        const pid_t child = run({package ? "--package" : "--out-dir", out.string()});
        // Between 0 and 399 ms: the signal may come before the first file, in the middle, or after
        // the batch has ended. This is why the exit status is not checked below.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(child, signals[round % 3]);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::error_code ec;
        // Walks the whole mount and not just the output folder, so a temporary left beside the
        // models would be found too.
        for (const auto& e : fs::recursive_directory_iterator(mounted, ec)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".partial-"), std::string::npos) << e.path();
            EXPECT_EQ(name.find(".previous-"), std::string::npos) << e.path();
        }
        // A batch stopped early may not have created the folder yet, which is a valid outcome with
        // nothing to compare.
        if (package && fs::exists(out / "models")) {
            // Each package there is the reference's, file for file.
            const std::map<std::string, std::string> written = whole(out);
            for (const auto& e : fs::directory_iterator(out / "models")) {
                // The closing slash matters: without it "models/unit1" would also match the files
                // of unit10 and unit11.
                const std::string folder = "models/" + e.path().filename().string() + "/";
                // Goes through the reference's files rather than those written, so a file lacking
                // from a package counts as half written just as one with other bytes does.
                for (const auto& [path, bytes] : complete) {
                    if (path.rfind(folder, 0) != 0) continue;
                    EXPECT_TRUE(written.count(path) && written.at(path) == bytes) << path << " half written";
                }
            }
        }
        // The next round of the same kind has to start from nothing, or whole packages left from
        // this one would hide what it failed to write.
        fs::remove_all(out);
    }
}

}  // namespace
}  // namespace tess::test
