// tessaline-convert --check of IQM files: the checker's verdict and the frame tables beside them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "iqm/iqm_writer.h"
#include "tests/iqm/iqm_fixture.h"
#include "tests/support/cli_runner.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

TEST(IqmCheckCli, ChecksIqmFilesWithThePlayersFrameTable) {
    std::string pattern = (fs::temp_directory_path() / "tess-iqm-check-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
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
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tess
