// tessaline-convert --player, --split-bones, --anim and --tag, through the program's own main.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "md3/md3_format.h"
#include "tests/support/cli_runner.h"
#include "tests/support/humanoid_model.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Runs the converter in-process on a generated model and checks exit codes, printed report and
// files on disk. The fixture gives each test its own temporary directory holding the input model,
// and removes it with everything the runs wrote. Runs that should succeed are checked first, then
// ones with bad options, where the exit code tells a malformed command line from a well-formed
// choice that cannot be met.
class PlayerCli : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "tess-player-cli-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        model = (dir / "humanoid.mdx").string();
        const std::vector<uint8_t> bytes = test::humanoidMdx();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test starts the converter on the file.
        std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string model;
};

TEST_F(PlayerCli, WritesThePlayerAndReportsEveryAnimation) {
    const fs::path out = dir / "baseq3";
    test::CliResult r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "Knight", "--anim",
                                      "LEGS_RUN=Attack", "--split-bones", "Bone_Head,Bone_Chest"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The name was given as "Knight" but is reported, and used as the directory below, in lower
    // case.
    EXPECT_NE(r.out.find("(player model \"knight\", scale 0.583333)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  LEGS_RUN: \"Attack\" (frames "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--anim)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  BOTH_DEATH1: \"Death\""), std::string::npos) << r.out;
    for (const char* file : {"lower.md3", "upper.md3", "head.md3", "animation.cfg", "icon_default.tga", "head_blue.skin"})
        EXPECT_TRUE(fs::exists(out / "models/players/knight" / file)) << file;

    // Too little to cut a player from, and a game animation that does not exist.
    r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "k", "--split-bones", "Bone_Head"});
    EXPECT_EQ(r.code, cli::kExitUnknownChoice);
    EXPECT_NE(r.err.find("--split-bones"), std::string::npos) << r.err;
    r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "k", "--anim", "LEGS_FLY=Walk"});
    EXPECT_EQ(r.code, cli::kExitUnknownChoice);
    EXPECT_NE(r.err.find("LEGS_FLY"), std::string::npos) << r.err;
    // Without an "=" the value is no assignment at all, hence a usage error where LEGS_FLY=Walk
    // above is an unknown choice.
    r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "k", "--anim", "LEGS_RUN"});
    EXPECT_EQ(r.code, cli::kExitUsage);
    EXPECT_EQ(test::runCli({model, "--player", "k"}).code, cli::kExitUsage) << "needs --package";

    // --height sizes the player as --scale does, relative to the default 56 units.
    r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "tall", "--height", "112"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(player model \"tall\", scale 1.16667)"), std::string::npos) << r.out;
}

TEST_F(PlayerCli, GameReadyFilesCarryTheAttachmentsAsTags) {
    const std::string md3 = (dir / "h.md3").string();
    // One attachment name is in lower case and the other contains a dash; both must resolve for
    // the run to succeed.
    test::CliResult r = test::runCli({model, "--game-ready", "-o", md3, "--tag", "tag_flag=chest ref", "--tag",
                                      "tag_hand=Weapon - Ref"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Tags: tag_flag, tag_hand, tag_head, tag_origin\n"), std::string::npos) << r.out;
    std::ifstream in(md3, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Reads the file back: the tag count at byte 80 must match the four names printed, and the
    // offset at byte 96 leads to the first tag.
    EXPECT_EQ(md3::readI32(bytes, 80), 4);
    EXPECT_EQ(md3::readTag(bytes, md3::readU32(bytes, 96)).name, "tag_flag");

    r = test::runCli({model, "--game-ready", "-o", md3, "--tag", "tag_x=Tail Ref"});
    EXPECT_EQ(r.code, cli::kExitUnknownChoice);
    EXPECT_NE(r.err.find("no attachment of that name"), std::string::npos) << r.err;
    EXPECT_EQ(test::runCli({model, "--game-ready", "-o", md3, "--tag", "=Weapon Ref"}).code, cli::kExitUsage);
}

}  // namespace
}  // namespace tess
