#!/usr/bin/env bash
# The command line's costs against their floors, each as the median of paired runs (the command,
# then its floor, in turn, so that a drifting machine moves both alike):
#   per model: the game-ready MD3 (every sequence) against copying the file it writes, the IQM
#   against copying its file (when the program writes IQM), a .pk3 package against a folder
#   package, --info against reading the model (cat); and the peak resident memory of the
#   game-ready conversion against the size of its output;
#   once: one process per generated model, JOBS at once (xargs -P), against a game-ready batch of
#   them (-j JOBS): how many times faster the batch is.
# Usage: bench/ratios.sh [BUILD_DIR] [MODEL...]; TESS_BENCH_TEXTURES: a --textures folder for the
# packages and --info; TESS_BENCH_RUNS pairs per figure (default 5); TESS_BENCH_BATCH models in the
# batch (default 200); TESS_BENCH_JOBS (default: every core).
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
convert=$(realpath "$build/tessaline-convert")
runs=${TESS_BENCH_RUNS:-5}
count=${TESS_BENCH_BATCH:-200}
jobs=${TESS_BENCH_JOBS:-$(nproc)}
textures=()
[ -n "${TESS_BENCH_TEXTURES:-}" ] && textures=(--textures "$TESS_BENCH_TEXTURES")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Seconds of one run of the command.
seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1
  echo "$start $EPOCHREALTIME" | awk '{ printf "%.6f", $2 - $1 }'
}

# The median over the runs of A's time over B's, run in turn. Usage: ratio 'A' 'B' (each a shell
# command line).
ratio() {
  local i a b
  seconds sh -c "$1" > /dev/null; seconds sh -c "$2" > /dev/null  # warm: the page cache, the first start
  for ((i = 0; i < runs; ++i)); do
    a=$(seconds sh -c "$1")
    b=$(seconds sh -c "$2")
    echo "$a $b"
  done | awk '{ print $1 / $2 }' | sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}

# Peak resident memory of a command in MB.
peak() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

iqm=0
"$convert" --help | grep -q -- '--format' && iqm=1
q() { printf "%q " "$@"; }
tex=$(q "${textures[@]}")
printf "%-28s %8s %8s %10s %9s %16s\n" model md3/cp iqm/cp pk3/folder info/cat "peak MB (output)"
for model in "$@"; do
  m=$(q "$model")
  name=$(basename "$model" | sed 's/\.[^.]*$//')
  "$convert" -q "$model" --sequences all -o "$work/ref.md3"
  md3=$(ratio "$(q "$convert") -q $m --sequences all -o $work/x.md3" "cp $work/ref.md3 $work/c.md3")
  iqmRatio=-
  if [ $iqm = 1 ] && "$convert" -q "$model" --sequences all -o "$work/ref.iqm" > /dev/null 2>&1; then
    iqmRatio=$(ratio "$(q "$convert") -q $m --sequences all -o $work/x.iqm" "cp $work/ref.iqm $work/c.iqm")
  fi
  pk3=$(ratio "$(q "$convert") -q $m --sequences all $tex --package $work/x.pk3" \
              "rm -rf $work/folder; $(q "$convert") -q $m --sequences all $tex --package $work/folder")
  info=$(ratio "$(q "$convert") --info $m $tex" "cat $m")
  mem=$(peak "$convert" -q "$model" --sequences all -o "$work/x.md3")
  size=$(stat -c %s "$work/ref.md3" | awk '{ printf "%.1f", $1 / 1e6 }')
  printf "%-28s %8s %8s %10s %9s %16s\n" "$name" "$md3" "$iqmRatio" "$pk3" "$info" "$mem ($size)"
done

"$build/bench/tess_make_batch_models" "$work/models" "$count" > /dev/null
batch=$(ratio "rm -rf $work/each; mkdir $work/each; ls $work/models/*.mdx | xargs -P $jobs -I{} sh -c '$(q "$convert") -q \"\$1\" -o $work/each/\$(basename \"\$1\" .mdx).md3' sh {}" \
              "rm -rf $work/batch; $(q "$convert") -q -j $jobs --out-dir $work/batch $work/models")
echo "game-ready, $count generated models: one process each (xargs -P $jobs) / one batch (-j $jobs): $batch"
