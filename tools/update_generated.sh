#!/bin/sh
# Writes again the files that the build installs as they are committed rather than making them, so
# that a cross-build needs to run none of the programs it builds: tessaline-convert's man page and
# shell completion (printed by the program from the options that cli/parse.cpp declares). A test
# fails while a committed file differs from what the program prints.
# Usage: tools/update_generated.sh [BUILD_DIR]   (default: build/release, built)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
convert=$build/tessaline-convert
"$convert" --man > docs/man/tessaline-convert.1
"$convert" --completion bash > docs/completion/tessaline-convert.bash
"$convert" --completion zsh > docs/completion/_tessaline-convert
"$convert" --completion fish > docs/completion/tessaline-convert.fish
