#!/bin/sh
# Times a batch of generated models three ways and prints the throughput and the ratios:
#   one process per model, one after another;
#   one process per model, JOBS at once (xargs -P, as by hand);
#   one batch, tessaline-convert -j JOBS FOLDER.
# Usage: bench/batch_bench.sh [BUILD_DIR] [COUNT] [JOBS]; extra options for every conversion in
# TESS_BENCH_OPTIONS (e.g. "--sequences all", or "--plain" for the plain MD3).
set -eu
build=${1:-build/rel}
count=${2:-400}
jobs=${3:-$(nproc)}
convert=$build/tessaline-convert
options=${TESS_BENCH_OPTIONS:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$build/bench/tess_make_batch_models" "$work/models" "$count"
mkdir -p "$work/one" "$work/parallel" "$work/batch"

now() { date +%s.%N; }
rate() { echo "$count $1" | awk '{ printf "%.1f models/s (%.2f s)", $1 / $2, $2 }'; }

start=$(now)
for f in "$work"/models/*.mdx; do
  $convert -q $options "$f" -o "$work/one/$(basename "$f" .mdx).md3"
done
one=$(echo "$(now) $start" | awk '{ print $1 - $2 }')

start=$(now)
# shellcheck disable=SC2086
ls "$work"/models/*.mdx | xargs -P "$jobs" -I{} sh -c '"$0" -q $1 "$2" -o "$3/$(basename "$2" .mdx).md3"' \
  "$convert" "$options" {} "$work/parallel"
parallel=$(echo "$(now) $start" | awk '{ print $1 - $2 }')

start=$(now)
# shellcheck disable=SC2086
$convert -q $options -j "$jobs" --out-dir "$work/batch" "$work/models"
batch=$(echo "$(now) $start" | awk '{ print $1 - $2 }')

for f in "$work"/one/*.md3; do cmp -s "$f" "$work/batch/$(basename "$f")" || { echo "batch output differs: $f"; exit 1; }; done

echo "$count models${options:+ ($options)}, $jobs jobs"
echo "  one process each, in turn:    $(rate "$one")"
echo "  one process each, $jobs at once: $(rate "$parallel")"
echo "  one batch, -j $jobs:            $(rate "$batch")"
echo "$one $parallel $batch" | awk '{ printf "  batch against processes in turn: %.1fx; against %s processes at once: %.2fx\n", $1 / $3, '"$jobs"', $2 / $3 }'
