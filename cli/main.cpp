#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

namespace {

// The columns of the terminal on standard error; 80 when it does not say.
int terminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

int main(int argc, char** argv) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return tess::cli::main(argc, argv, std::cin, std::cout, std::cerr, terminal, terminal ? terminalWidth() : 80);
}
