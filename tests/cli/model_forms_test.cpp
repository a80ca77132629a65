// The model's two forms on the command line: the sample's MDL text converts to the bytes of its
// MDX file, batches take both, and a syntax error says where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/cli_runner.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing counterpart shows up as a difference from any file with content.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ModelForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. Process ids are reused, so a folder left by an earlier run is removed
        // first.
        dir = fs::temp_directory_path() / ("tess_forms_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(fs::path(TESS_SOURCE_DIR) / "examples", dir / "examples", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Every file each conversion writes (a plain MD3, a game-ready one with its frame tables, a
// package with its skin, shader script and textures) is the same from either form.
TEST_F(ModelForms, TheSampleAsMdlConvertsToTheBytesOfItsMdx) {
    const fs::path examples = dir / "examples";
    // Each form writes the same file names under a folder of its own, mdx or mdl, so the two trees
    // can be matched path by path.
    for (const char* form : {"mdx", "mdl"}) {
        const std::string model = (examples / (std::string("windmill.") + form)).string();
        const fs::path out = dir / form;
        const std::vector<std::vector<std::string>> runs = {
            {model, "--plain", "-o", (out / "plain/windmill.md3").string()},
            {model, "--sequences", "all", "-o", (out / "game/windmill.md3").string()},
            {model, "--sequences", "all", "--package", (out / "package").string(), "-o", "windmill.md3"},
        };
        for (const auto& args : runs) {
            fs::create_directories(out / "plain");
            fs::create_directories(out / "game");
            const CliResult r = runCli(args);
            ASSERT_EQ(r.code, 0) << r.err;
        }
    }
    size_t compared = 0;
    // The path below mdx is looked up again below mdl: mdx/plain/windmill.md3 is compared with
    // mdl/plain/windmill.md3.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "mdx")) {
        if (!entry.is_regular_file()) continue;
        const fs::path other = dir / "mdl" / entry.path().lexically_relative(dir / "mdx");
        EXPECT_EQ(contents(entry.path()), contents(other)) << other;
        ++compared;
    }
    // Without a lower bound, a loop that found few files or none would pass.
    EXPECT_GE(compared, 8u);
}

TEST_F(ModelForms, BatchesTakeBothAndSyntaxErrorsSayWhere) {
    const fs::path models = dir / "models";
    fs::create_directories(models / "text");
    fs::copy_file(dir / "examples/windmill.mdx", models / "mill.mdx");
    // The upper-case extension and the subfolder are both part of the test: the batch must still
    // take the file, and its result must land in out/text.
    fs::copy_file(dir / "examples/windmill.mdl", models / "text/Mill.MDL");
    std::ofstream(models / "text/broken.mdl") << "Version {\n\tFormatVersion 800,\n}\nModel \"B\" {\n\tBlendTime 150\n";
    const CliResult r = runCli({"--out-dir", (dir / "out").string(), "-q", models.string()});
    // One broken model out of three sets the exit code, yet the two good ones must still be
    // written.
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(fs::exists(dir / "out/mill.md3"));
    EXPECT_TRUE(fs::exists(dir / "out/text/Mill.md3"));
    EXPECT_NE(r.err.find((models / "text/broken.mdl").string() + ":6:1: expected '}', found the end of the file"),
              std::string::npos)
        << r.err;

    const CliResult info = runCli({"--info", (models / "text/Mill.MDL").string()});
    EXPECT_EQ(info.code, 0);
    EXPECT_NE(info.out.find("Format: MDL version 800\n"), std::string::npos);
}

}  // namespace
}  // namespace tess::test
