// The man page and the shell completion are installed as committed under docs/, so that a
// cross-build runs nothing it built; they must be what the program prints from its options.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_runner.h"

namespace tess::test {
namespace {

std::string committed(const std::string& path) {
    std::ifstream in(std::string(TESS_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GeneratedFiles, TheCommittedCopiesAreWhatTheProgramPrints) {
    const struct {
        std::vector<std::string> args;
        const char* path;
    } files[] = {
        {{"--man"}, "docs/man/tessaline-convert.1"},
        {{"--completion", "bash"}, "docs/completion/tessaline-convert.bash"},
        {{"--completion", "zsh"}, "docs/completion/_tessaline-convert"},
        {{"--completion", "fish"}, "docs/completion/tessaline-convert.fish"},
    };
    for (const auto& f : files) {
        const CliResult r = runCli(f.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out == committed(f.path)) << f.path << " is not what tessaline-convert " << f.args[0]
                                                << " prints: run tools/update_generated.sh";
    }
}

}  // namespace
}  // namespace tess::test
