#include <signal.h>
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
    // A reader that goes (tessaline-convert -o - | head) makes a write fail with EPIPE, which is
    // said and gives exit status 5, rather than ending the program without a word.
    ::signal(SIGPIPE, SIG_IGN);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return tess::cli::main(argc, argv, std::cin, std::cout, std::cerr, terminal, terminal ? terminalWidth() : 80);
}
