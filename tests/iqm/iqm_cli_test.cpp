// tessaline-convert with IQM files: the conversion in that format (bare, package, player) and --check
// of IQM files and of the frame tables beside them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "iqm/iqm_writer.h"
#include "tests/iqm/iqm_fixture.h"
#include "tests/support/cli_runner.h"
#include "tests/support/humanoid_model.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

class IqmCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tess-iqm-cli-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        model = (dir / "soldier.mdx").string();
        const std::vector<uint8_t> bytes = test::humanoidMdx();
        std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string model;
};

TEST_F(IqmCli, TheOutputsExtensionOrFormatChoosesIqm) {
    test::CliResult r = test::runCli({model, "--sequences", "all", "-o", (dir / "s.iqm").string()});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_NE(r.out.find("(game-ready IQM)"), std::string::npos) << r.out;
    for (const char* file : {"s.iqm", "s.animation.cfg", "s.iqm.framegroups", "s_default.skin"}) EXPECT_TRUE(fs::exists(dir / file)) << file;
    r = test::runCli({(dir / "s.iqm").string(), "--check"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.out;

    // The conversion checked in memory; the format and the extension must agree; --plain and the
    // options that fit an MD3 are refused with an IQM.
    r = test::runCli({model, "--format", "iqm", "--sequences", "all", "--check", "--json"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_NE(r.out.find("\"format\": \"iqm\""), std::string::npos) << r.out;
    r = test::runCli({model, "--format", "md3", "-o", (dir / "t.iqm").string()});
    EXPECT_EQ(r.code, cli::kExitUsage);
    EXPECT_NE(r.err.find("ends in .iqm"), std::string::npos) << r.err;
    for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
             {"--plain"}, {"--frame-budget", "10"}, {"--memory-budget", "1"}, {"--min-fps", "2"}, {"--fit-whole-model"}}) {
        std::vector<std::string> arguments{model, "-o", (dir / "t.iqm").string()};
        arguments.insert(arguments.end(), refused.begin(), refused.end());
        r = test::runCli(arguments);
        EXPECT_EQ(r.code, cli::kExitUsage) << refused[0];
        EXPECT_NE(r.err.find(refused[0]), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "t.iqm"));
}

TEST_F(IqmCli, APlayerInIqmReplacesTheMd3sTheGameWouldLoadFirst) {
    const fs::path folder = dir / "baseoa";
    const fs::path player = folder / "models" / "players" / "soldier";
    test::CliResult r = test::runCli({model, "--package", folder.string(), "--player", "soldier"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    ASSERT_TRUE(fs::exists(player / "lower.md3"));
    r = test::runCli({model, "--package", folder.string(), "--player", "soldier", "--format", "iqm"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    for (const char* part : {"lower", "upper", "head"}) {
        EXPECT_TRUE(fs::exists(player / (std::string(part) + ".iqm"))) << part;
        EXPECT_FALSE(fs::exists(player / (std::string(part) + ".md3"))) << part;
        EXPECT_TRUE(fs::exists(player / (std::string(part) + "_default.skin"))) << part;
    }
    // Every part and the frames its animation.cfg asks of it.
    r = test::runCli({player.string(), "--check"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.out;
    // The package of the same model again in IQM is its own to replace; another model's is not.
    r = test::runCli({model, "--package", folder.string(), "--format", "iqm"});
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_TRUE(fs::exists(folder / "models" / "soldier" / "soldier.iqm"));
    r = test::runCli({model, "--package", folder.string(), "--format", "iqm"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.err;
}

TEST_F(IqmCli, ChecksIqmFilesWithThePlayersFrameTable) {
    const iqm::WrittenImage image = iqm::writeImage(test::smallIqm());  // 3 frames
    const fs::path player = dir / "models" / "players" / "p";
    fs::create_directories(player);
    for (const char* part : {"lower.iqm", "upper.iqm"})
        std::ofstream(player / part, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));

    test::CliResult r = test::runCli({(player / "lower.iqm").string(), "--check", "--json"});
    EXPECT_EQ(r.code, cli::kExitOk) << r.out << r.err;
    EXPECT_NE(r.out.find("\"format\": \"iqm\", \"loads\": true"), std::string::npos) << r.out;

    // Every animation plays frames 0 and 1, except LEGS_RUN: frames 2 to 4 of the lower part's 3.
    std::string cfg;
    for (int a = 0; a < 25; ++a) cfg += a == 15 ? "2 3 3 15\n" : "0 2 0 15\n";
    std::ofstream(player / "animation.cfg") << cfg;
    r = test::runCli({player.string(), "--check"});  // the folder: both parts
    EXPECT_EQ(r.code, cli::kExitCheckFailed) << r.out << r.err;
    EXPECT_NE(r.out.find("lower.iqm: the engine refuses"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LEGS_RUN (2 to 4)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("upper.iqm: the engine loads this file"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tess
