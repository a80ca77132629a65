// tessaline-convert --player, --split-bones, --anim and --tag, through the program's own main.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "md3/md3_format.h"
#include "tests/support/cli_runner.h"
#include "tests/support/humanoid_model.h"
#include "tests/support/mdx_builder.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder with the humanoid model in it, so a test may check that an output
// does not exist without regard to what other tests wrote. The program runs on a real file, as it
// would from a shell.
class PlayerCli : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's inside this string and returns a pointer into it. The path is
        // copied into dir before the string goes out of scope.
        std::string pattern = (fs::temp_directory_path() / "tess-player-cli-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        model = (dir / "humanoid.mdx").string();
        const std::vector<uint8_t> bytes = test::humanoidMdx();
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before a test starts the program.
        std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string model;
};

TEST_F(PlayerCli, WritesThePlayerAndReportsEveryAnimation) {
    const fs::path out = dir / "baseq3";
    // The name is given as Knight, but the report and the folder checked below have it in lower
    // case. --anim replaces the choice for LEGS_RUN alone; BOTH_DEATH1 is left for the program to
    // match with a sequence.
    test::CliResult r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "Knight", "--anim",
                                      "LEGS_RUN=Attack", "--split-bones", "Bone_Head,Bone_Chest"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(player model \"knight\", scale 0.583333)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  LEGS_RUN: \"Attack\" (frames "), std::string::npos) << r.out;
    // The report marks an animation that was chosen on the command line, which tells it apart from
    // one the program matched itself.
    EXPECT_NE(r.out.find("--anim)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  BOTH_DEATH1: \"Death\""), std::string::npos) << r.out;
    for (const char* file : {"lower.md3", "upper.md3", "head.md3", "animation.cfg", "icon_default.tga", "head_blue.skin"})
        EXPECT_TRUE(fs::exists(out / "models/players/knight" / file)) << file;

    // --height sizes the player as --scale does, relative to the default 56 units.
    r = test::runCli({model, "--game-ready", "--package", out.string(), "--player", "tall", "--height", "112"});
    ASSERT_EQ(r.code, 0) << r.err;
    // 112 is twice the default height of 56, so the scale is twice the 0.583333 of the first run:
    // 1.16667.
    EXPECT_NE(r.out.find("(player model \"tall\", scale 1.16667)"), std::string::npos) << r.out;
}

// What a player cannot be made of, or from what the command line names, is said with the model's
// path, what is missing and what there is to choose from; nothing is written.
TEST_F(PlayerCli, RefusalsNameTheModelAndWhatIsMissing) {
    // No run in this test may create this folder. Since it is never cleared between cases, a case
    // that wrote something would make the later ones fail too.
    const fs::path out = dir / "baseq3";
    // Puts a model into the test's folder and returns its path, which the cases need twice: as the
    // program's argument and as the start of the expected message.
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    // The attachments to cut at, on bones, but no geoset; and a geoset without the attachments.
    const std::string bare = write("bare.mdx", test::MdxBuilder()
                                                   .sequences({{.name = "Stand", .start = 0, .end = 500}})
                                                   .bones({{.name = "Head", .objectId = 0}, {.name = "Chest", .objectId = 1}})
                                                   .attachments({{.node = {.name = "Head Ref", .objectId = 2, .parentId = 0}},
                                                                 {.node = {.name = "Chest Ref", .objectId = 3, .parentId = 1},
                                                                  .attachmentId = 1}})
                                                   .pivots({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}})
                                                   .build());
    // Has a triangle to draw but no attachments, the reverse of the model above, so each of the
    // two refusals is reached for its own reason.
    const std::string headless = write("headless.mdx", test::MdxBuilder()
                                                           .sequences({{.name = "Stand", .start = 0, .end = 500}})
                                                           .geosets({{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                                      .indices = {0, 1, 2}, .vertexGroups = {0, 0, 0},
                                                                      .matrixGroups = {{0}}}})
                                                           .bones({{.name = "Root", .objectId = 0}})
                                                           .pivots({{0, 0, 0}})
                                                           .build());
    const struct {
        std::string model;
        std::vector<std::string> args;
        // kExitRefused is expected where the model itself cannot become a player,
        // kExitUnknownChoice where an option asks for something that cannot be met from this model
        // or the game's list.
        int code;
        std::string error;  // after "error: MODEL: "
    } cases[] = {
        {bare, {}, cli::kExitRefused, "the model has nothing to draw: it has the attachments to cut a player at, but no triangle"},
        {headless, {}, cli::kExitRefused, "the model cannot be split into a player's head, upper body and legs: it has no "
                                          "\"Head Ref\" attachment and no \"Chest Ref\" attachment"},
        {model, {"--split-bones", "Bone_Head"}, cli::kExitUnknownChoice, "--split-bones Bone_Head: give the head bone"},
        {model, {"--anim", "LEGS_FLY=Walk"}, cli::kExitUnknownChoice,
         "--anim LEGS_FLY=Walk: there is no game animation LEGS_FLY; the game's are BOTH_DEATH1, BOTH_DEATH2, BOTH_DEATH3, "
         "TORSO_GESTURE,"},
        {model, {"--anim", "LEGS_RUN=Fly"}, cli::kExitUnknownChoice,
         "--anim LEGS_RUN=Fly: the model has no such sequence; it has \"Stand\", \"Walk\", \"Attack\", \"Death\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The arguments every case shares come first and the case's own options are added after
        // them, so an empty list tests the model alone.
        std::vector<std::string> args = {c.model, "--package", out.string(), "--player", "k"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliResult r = test::runCli(args);
        EXPECT_EQ(r.code, c.code);
        // rfind from position 0 can match only at the very start, so this is a prefix test: the
        // message must open with the program, the model's path and the expected words, while the
        // rest of it, such as the remaining animation names, is left free.
        EXPECT_EQ(r.err.rfind("tessaline-convert: error: " + c.model + ": " + c.error, 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // A value without an equals sign is malformed and gives the usage code. LEGS_FLY=Walk above is
    // well formed but names an unknown animation, so it gets a different code.
    EXPECT_EQ(test::runCli({model, "--game-ready", "--package", out.string(), "--player", "k", "--anim", "LEGS_RUN"}).code,
              cli::kExitUsage);
    EXPECT_EQ(test::runCli({model, "--player", "k"}).code, cli::kExitUsage) << "needs --package";

}

TEST_F(PlayerCli, GameReadyFilesCarryTheAttachmentsAsTags) {
    const std::string md3 = (dir / "h.md3").string();
    // The attachment names are written unlike the model's on purpose: "chest ref" must find "Chest
    // Ref" and "Weapon - Ref" must find "Weapon Ref", so case and the dash do not count. The other
    // two attachments get their tag names, tag_head and tag_origin, without an option.
    test::CliResult r = test::runCli({model, "--game-ready", "-o", md3, "--tag", "tag_flag=chest ref", "--tag",
                                      "tag_hand=Weapon - Ref"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Tags: tag_flag, tag_hand, tag_head, tag_origin\n"), std::string::npos) << r.out;
    std::ifstream in(md3, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // In an MD3 header the number of tags is at byte 80 and the offset of the tag records at byte
    // 96. The second value is followed to reach the first record, which is tag_flag because the
    // tags are listed by name.
    EXPECT_EQ(md3::readI32(bytes, 80), 4);
    EXPECT_EQ(md3::readTag(bytes, md3::readU32(bytes, 96)).name, "tag_flag");

    // An attachment the model lacks is an unknown choice, and the message must list the names that
    // could have been given.
    r = test::runCli({model, "--game-ready", "-o", md3, "--tag", "tag_x=Tail Ref"});
    EXPECT_EQ(r.code, cli::kExitUnknownChoice);
    EXPECT_NE(r.err.find(model + ": --tag tag_x=Tail Ref: the model has no attachment of that name; it has \"Head Ref\", "
                         "\"Chest Ref\", \"Weapon Ref\", \"Origin Ref\"."),
              std::string::npos)
        << r.err;
    // The attachment exists, but the tag name before the equals sign is empty, so this is an error
    // of usage and not an unknown choice.
    EXPECT_EQ(test::runCli({model, "--game-ready", "-o", md3, "--tag", "=Weapon Ref"}).code, cli::kExitUsage);
}

}  // namespace
}  // namespace tess
