#!/bin/sh
# Converts a folder of generated models as one game-ready batch and asks the real engine whether it
# loads every MD3 written (with /work/shared/tools/q3load.sh or Q3LOAD).
# Usage: tools/engine/batch_load.sh [BUILD_DIR] [COUNT]
set -eu
build=${1:-build/rel}
count=${2:-20}
q3load=${Q3LOAD:-/work/shared/tools/q3load.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
"$build/bench/tess_make_batch_models" "$work/models" "$count"
"$build/tessaline-convert" --game-ready --sequences all --out-dir "$work/out" --report "$work/report.json" "$work/models"
"$q3load" "$work"/out/*.md3
