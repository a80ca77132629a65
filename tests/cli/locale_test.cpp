// Every number tessaline-convert prints or writes reads the same under a locale whose decimal point
// is a comma: frame rates in the frame tables, scales and sizes in the messages, alphas in --info.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "io/file_io.h"
#include "tests/support/cli_runner.h"
#include "tests/support/comma_locale.h"
#include "tests/support/humanoid_model.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// What a run printed and every file it left in the folder.
struct Snapshot {
    // One result for each command, in the order given, so the same index in two snapshots means
    // the same command.
    std::vector<CliResult> runs;
    // Keyed by full path. Both snapshots are taken of the same folder, so their keys can be
    // compared directly.
    std::map<std::string, std::vector<uint8_t>> files;
};

// Empties the folder before the first command, so a snapshot holds nothing left by an earlier
// call. The commands then share the folder, which lets a later one read what an earlier one wrote.
Snapshot runAll(const std::vector<std::vector<std::string>>& commands, const fs::path& out) {
    Snapshot s;
    fs::remove_all(out);
    fs::create_directories(out);
    for (const std::vector<std::string>& args : commands) s.runs.push_back(runCli(args));
    // Files are gathered after the last command, so one written twice is kept in its final state.
    // One that cannot be read is recorded as empty.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) s.files[e.path().string()] = readWholeFile(e.path().string()).value_or(std::vector<uint8_t>{});
    return s;
}

TEST(Locale, ACommaDecimalPointChangesNoPrintedOrWrittenNumber) {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a string it may
    // change.
    std::string pattern = (fs::temp_directory_path() / "tess-locale-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string hero = (dir / "hero.mdx").string(), glass = (dir / "glass.mdx").string();
    const std::vector<uint8_t> heroBytes = humanoidMdx();
    std::ofstream(hero, std::ios::binary).write(reinterpret_cast<const char*>(heroBytes.data()), std::streamsize(heroBytes.size()));
    const std::vector<uint8_t> glassBytes =
        MdxBuilder()
            .model("Glass")
            .materials({{.layers = {{.filterMode = 2, .alpha = 0.375f}}}})
            .textures({{0, "glass.blp"}})
            .geosets({{.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .indices = {0, 1, 2}, .vertexGroups = {0, 0, 0},
                       .matrixGroups = {{0}}}})
            .bones({{.name = "Root", .objectId = 0}})
            .pivots({{0, 0, 0}})
            .build();
    std::ofstream(glass, std::ios::binary).write(reinterpret_cast<const char*>(glassBytes.data()), std::streamsize(glassBytes.size()));

    // The models lie beside this folder, not in it, so emptying it between the two snapshots
    // leaves them in place.
    const fs::path out = dir / "out";
    const std::string md3 = (out / "hero.md3").string();
    // The order matters: the first command writes the MD3 file that the next two check.
    const std::vector<std::vector<std::string>> commands = {
        // Frame tables at 14.5 frames a second, thinned and scaled: "Fitted:" lines with fractions.
        {hero, "--game-ready", "--sequences", "all", "--fps", "14.5", "--frame-budget", "9", "--min-fps", "0", "-o", md3},
        {"--check", md3},
        {"--check", "--json", md3},
        {hero, "--game-ready", "--package", (out / "game").string(), "--player", "knight"},
        {"--info", glass},
        {"--info", "--json", glass},
    };
    Snapshot plain = runAll(commands, out);
    Snapshot comma;
    {
        const CommaDecimalLocale locale;
        ASSERT_EQ(locale.failure(), "");
        char decimal[8];
        // The C library's printf follows the locale's decimal point. Without this proof a locale
        // that never took effect would let the test pass by comparing two equal runs.
        std::snprintf(decimal, sizeof decimal, "%.1f", 0.5);
        ASSERT_STREQ(decimal, "0,5") << "the locale is in force";
        comma = runAll(commands, out);
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i][0] + " " + commands[i][1]);
        EXPECT_EQ(plain.runs[i].code, 0) << plain.runs[i].err;
        EXPECT_EQ(comma.runs[i].out, plain.runs[i].out);
        EXPECT_EQ(comma.runs[i].err, plain.runs[i].err);
    }
    // The indexes 0 and 4 are positions in the command list and must follow it when it changes.
    // These checks show that fractions really were printed, so the comparison above had something
    // to compare.
    EXPECT_NE(plain.runs[0].out.find("14.5 fps"), std::string::npos) << plain.runs[0].out;
    EXPECT_NE(plain.runs[4].out.find("alpha 0.375"), std::string::npos) << plain.runs[4].out;
    // The counts are compared first because operator[] below adds an empty entry for a path the
    // second run did not write.
    ASSERT_EQ(comma.files.size(), plain.files.size());
    for (const auto& [path, bytes] : plain.files) EXPECT_TRUE(comma.files[path] == bytes) << path;
    const std::vector<uint8_t> cfg = plain.files[(out / "hero.animation.cfg").string()];
    // The tabs on both sides match a whole field, so a longer number that contains these digits
    // does not count.
    EXPECT_NE(std::string(cfg.begin(), cfg.end()).find("\t0.667\t"), std::string::npos) << "Death thinned to 2 frames";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tess::test
