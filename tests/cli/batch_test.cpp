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
#include <regex>
#include <set>
#include <thread>

#include "cli/batch.h"
#include "cli/memory_budget.h"
#include "cli/cli.h"
#include "tests/support/cli_runner.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// A fan of triangles over `vertices` vertices, one bone, one sequence of `length` ms.
std::vector<uint8_t> fan(int vertices, float x = 0, int32_t length = 1000) {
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
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.insert(e.path().lexically_relative(root).string());
    return names;
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tess_batch_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    }
    // The usual folder: three models (one whose coordinates are clamped), a broken one, a text file.
    void makeModels() {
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
    const CliResult r = runCli({"--plain", "--out-dir", out.string(), "--report", report.string(), (dir / "models").string()});
    EXPECT_EQ(r.code, cli::kExitBadInput) << "the worst status of all: " << r.err;
    EXPECT_EQ(filesUnder(out), (std::set<std::string>{"a.md3", "sub/B.md3", "sub/deeper/far.md3"}));
    EXPECT_FALSE(fs::exists(out / "only")) << "no folder is left for a model that failed";
    // The conversion of each is the single conversion's.
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--plain", "-o", (dir / "single.md3").string()}).code, 0);
    EXPECT_EQ(slurp(out / "a.md3"), slurp(dir / "single.md3"));

    // Off a terminal: one line per model, the broken one's error, then the summary.
    EXPECT_NE(r.err.find("error: " + (dir / "models/broken.mdx").string() + " is not an MDX file"), std::string::npos) << r.err;
    for (const char* line : {"/models/a.mdx: converted (", "/models/broken.mdx: failed (", "/models/sub/B.MDX: converted (",
                             "/models/sub/deeper/far.mdx: warned ("})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\n\[5/5\] )"))) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(tessaline-convert: 5 models: 3 converted \(1 with warnings\), 2 failed, in [0-9.]+ s\n$)")))
        << r.err;
    EXPECT_EQ(r.out, "") << "the files written are listed with -v only";

    const std::string json = slurp(report);
    const std::string a = (out / "a.md3").string();
    for (const std::string& expected : {
             "{\"input\": \"" + (dir / "models/a.mdx").string() + "\", \"status\": \"converted\", \"exit\": 0, \"error\": null,\n"
             "     \"outputs\": [\"" + a + "\"],\n     \"warnings\": [],\n     \"surfaces\": 1, \"frames\": 15, \"bytes\": " +
                 std::to_string(fs::file_size(a)) + ", \"seconds\": ",
             "\"status\": \"failed\", \"exit\": 3, \"error\": \"" + (dir / "models/broken.mdx").string() +
                 " is not an MDX file (it does not start with MDLX)\",\n     \"outputs\": [],",
             std::string("\"status\": \"warned\", \"exit\": 0, \"error\": null,"),
             std::string("{\"code\": \"clamped\", \"lostData\": true, \"message\": \"60 coordinate values lie beyond"),
             std::string("\"summary\": {\"models\": 5, \"converted\": 2, \"warned\": 1, \"failed\": 2, \"jobs\": "),
         })
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin\n" << json;
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert len(d[\"models\"]) == 5' '" +
                               report.string() + "'").c_str()),
                  0)
            << "the report is JSON";
    }
}

TEST_F(Batch, JobsWriteTheSameFilesAndSharedOutputsAreRefused) {
    makeModels();
    fs::remove(dir / "models/broken.mdx");
    fs::remove_all(dir / "models/only");
    for (const char* jobs : {"1", "3"})
        ASSERT_EQ(runCli({"-q", "-j", jobs, "--out-dir", (dir / "out" / jobs).string(), (dir / "models").string()}).code, 0);
    for (const std::string& name : filesUnder(dir / "out/1")) EXPECT_EQ(slurp(dir / "out/1" / name), slurp(dir / "out/3" / name)) << name;

    // A file given on its own goes straight under the folder; two of one name cannot both go there.
    const std::string other = file("elsewhere/a.mdx", fan(6));
    const CliResult r = runCli({"--out-dir", (dir / "flat").string(), (dir / "models/a.mdx").string(), other, "-v"});
    EXPECT_EQ(r.code, cli::kExitCannotWrite);
    EXPECT_NE(r.err.find("error: " + other + ": another input already writes " + (dir / "flat/a.md3").string()), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Wrote " + (dir / "flat/a.md3").string()), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 inputs, "), std::string::npos) << "-v says the job count: " << r.err;
}

TEST_F(Batch, ProgressOnATerminalIsOneLineRedrawn) {
    makeModels();
    const CliResult r = runCli({"--out-dir", (dir / "out").string(), (dir / "models").string()}, "", true);
    EXPECT_NE(r.err.find("\r\033[K[5/5] "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("a.mdx: converted ("), std::string::npos) << "no line per model on a terminal";
    EXPECT_NE(r.err.find("5 models: 3 converted"), std::string::npos) << r.err;
}

TEST_F(Batch, CheckTakesSeveralFilesAndFolders) {
    file("models/a.mdx", fan(4));
    fs::create_directories(dir / "md3/sub");
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--game-ready", "-o", (dir / "md3/ready.md3").string()}).code, 0);
    ASSERT_EQ(runCli({(dir / "models/a.mdx").string(), "--plain", "-o", (dir / "md3/sub/plain.MD3").string()}).code, 0);
    file("md3/notes.txt", {'x'});

    CliResult r = runCli({"--check", "-j", "2", (dir / "md3").string()});
    EXPECT_EQ(r.code, cli::kExitCheckFailed) << "the plain MD3 has no normals: " << r.out;
    EXPECT_NE(r.out.find("ready.md3: the engine loads this file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("plain.MD3: the engine loads this file but gets some of it wrong"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 models: 1 passed, 1 failed"), std::string::npos) << r.err;

    r = runCli({"--check", "--json", (dir / "md3/ready.md3").string(), (dir / "md3/sub/plain.MD3").string()});
    EXPECT_EQ(r.code, cli::kExitCheckFailed);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(^\[\n\{"file": "[^"]*ready\.md3", "loads": true, "clean": true, [\s\S]*\},\n)"
                                                    R"(\{"file": "[^"]*plain\.MD3", "loads": true, "clean": false, [\s\S]*\}\n\]\n$)")))
        << r.out;
}

TEST(BatchJobs, MemoryBoundsTheJobCount) {
    cli::Options options;
    const std::vector<cli::BatchItem> small(10, cli::BatchItem{.size = 1000});
    std::vector<cli::BatchItem> mixed = small;
    mixed[3].size = 100ull << 20;  // one model of 100 MiB
    const uint64_t gib = 1ull << 30, unknown = 0;
    EXPECT_EQ(cli::chooseJobs(options, small, 64 * gib, 8), 8);
    EXPECT_EQ(cli::chooseJobs(options, small, unknown, 8), 8);
    EXPECT_EQ(cli::chooseJobs(options, std::vector<cli::BatchItem>(3), 64 * gib, 8), 3) << "no more jobs than models";
    EXPECT_EQ(cli::chooseJobs(options, mixed, cli::expectedPeakBytes(100ull << 20) + cli::expectedPeakBytes(1000), 8), 2);
    EXPECT_EQ(cli::chooseJobs(options, mixed, 1, 8), 1) << "always one";
    options.jobs = 2;
    EXPECT_EQ(cli::chooseJobs(options, small, 64 * gib, 8), 2);
}

// The estimate once the model is read grows with its frames, more for the game-ready image built
// in memory; the budget lets a job pass only when its estimate fits beside the others'.
TEST(BatchJobs, TheBudgetHoldsJobsBackUntilTheirPeakFits) {
    const std::vector<uint8_t> bytes = fan(1000, 0, 4000);
    const MdxLoad load = readMdxDocument(bytes);
    cli::Options plain, gameReady, everySequence;
    gameReady.gameReady = everySequence.gameReady = true;
    everySequence.sequences = "all";
    const uint64_t md3 = 1000ull * 60 * 8;  // 60 frames of 1000 vertices
    EXPECT_GE(cli::expectedPeakBytes(*load.document, plain, bytes.size()), md3);
    EXPECT_GE(cli::expectedPeakBytes(*load.document, gameReady, bytes.size()), 2 * md3);

    cli::MemoryBudget budget(100);
    budget.acquire(150);  // one job always runs, however large
    budget.release(150);
    budget.acquire(80);
    std::atomic<bool> released{false};
    std::thread second([&] {
        budget.acquire(80);
        EXPECT_TRUE(released.load()) << "both jobs held 160 of 100 at once";
        budget.release(80);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    released = true;
    budget.release(80);
    second.join();
}

// The program itself, killed while it writes a large MD3: nothing is left beside the model.
TEST_F(Batch, AKilledConversionLeavesNothing) {
    const std::string model = file("big.mdx", fan(3000, 0, 400000));
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(TESS_CONVERT_EXE, TESS_CONVERT_EXE, model.c_str(), "--plain", "--literal-pose", "-q", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the program holds a file open in the folder: the output being written.
        bool writing = false;
        for (int i = 0; i < 2000 && !writing; ++i) {
            std::error_code ec;
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec)) {
                const fs::path target = fs::read_symlink(fd.path(), ec);
                if (!ec && target.string().rfind(dir.string(), 0) == 0 && target.filename() != "big.mdx") writing = true;
            }
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing) << "the conversion never started writing";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "it finished before it was killed: make the model larger";
        EXPECT_EQ(filesUnder(dir), std::set<std::string>{"big.mdx"});
    }
}

}  // namespace
}  // namespace tess::test
