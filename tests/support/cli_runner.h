#pragma once
// Runs tessaline-convert in the test's own process and captures what it prints. For the tests
// that link the command-line library.
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tess::test {

struct CliResult {
    int code;
    std::string out, err;
};

// With input as standard input, and err taken for a terminal of `width` columns when errIsTerminal.
inline CliResult runCli(std::vector<std::string> args, const std::string& input = {}, bool errIsTerminal = false,
                        int width = 80) {
    args.insert(args.begin(), "tessaline-convert");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = cli::main(static_cast<int>(argv.size()), argv.data(), in, out, err, errIsTerminal, width);
    return {code, out.str(), err.str()};
}

}  // namespace tess::test
