#!/usr/bin/env bash
# Sets everything up, builds, and converts the bundled sample model to MD3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p out
build/release/tessaline-convert --info examples/windmill.mdx
build/release/tessaline-convert examples/windmill.mdx -o out/windmill.md3
echo "independent check of out/windmill.md3:"
assimp info out/windmill.md3 | sed -n '/Meshes:/,/Faces/p' || true
