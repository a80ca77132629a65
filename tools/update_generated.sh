#!/bin/sh
# Writes again the files that the build installs as they are committed rather than making them, so
# that a cross-build needs to run none of the programs it builds: tessaline-convert's man page and
# shell completion (printed by the program from the options that cli/parse.cpp declares) and the
# desktop program's icons. Tests fail while a committed file differs from what the programs make.
# Usage: tools/update_generated.sh [BUILD_DIR]   (default: build/release, built)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
convert=$build/tessaline-convert
"$convert" --man > docs/man/tessaline-convert.1
"$convert" --completion bash > docs/completion/tessaline-convert.bash
"$convert" --completion zsh > docs/completion/_tessaline-convert
"$convert" --completion fish > docs/completion/tessaline-convert.fish
# The desktop program's icons, drawn by the code that draws the window's.
if [ -x "$build/app/tessaline_artwork" ]; then
  drawn=$(mktemp -d)
  "$build/app/tessaline_artwork" "$drawn"
  rm -rf app/resources/icons/hicolor
  mkdir -p app/resources/icons
  cp -r "$drawn/hicolor" app/resources/icons/
  rm -rf "$drawn"
fi
