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

inline CliResult runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "tessaline-convert");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = cli::main(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace tess::test
