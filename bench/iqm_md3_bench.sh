#!/usr/bin/env bash
# The IQM against the game-ready MD3 of the same models: the size of the bare model written with
# --sequences all and of the player package's models (lower, upper, head), and the time of the bare
# export, IQM against MD3, timed in turn by farm-bench (the median of RUNS pairs). Prints one line per
# model and the ratios IQM / MD3.
# Usage: bench/iqm_md3_bench.sh [BUILD_DIR] [MODEL.mdx ...]   (default build/release and the bundled samples)
# Environment: RUNS (5), PIN (farm-bench --pin, processor numbers such as 8,9,10; unset: not pinned).
set -euo pipefail
build=${1:-build/release}
shift || true
[ $# -gt 0 ] || set -- examples/humanoid.mdx examples/windmill.mdx
convert=$(readlink -f "$build/tessaline-convert")
runs=${RUNS:-5}
pin=()
[ -z "${PIN:-}" ] || pin=(--pin "$PIN")
command -v farm-bench >/dev/null || { echo "no farm-bench on the PATH" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

bytes() { find "$1" -name "$2" -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b ? a / b : 0 }'; }

printf '%-22s %12s %12s %7s %12s %12s %7s %10s\n' model "IQM bytes" "MD3 bytes" ratio "IQM player" "MD3 player" ratio "time ratio"
for model in "$@"; do
  m=$(readlink -f "$model") name=$(basename "$model" .mdx | tr 'A-Z' 'a-z')
  mkdir -p "$work/$name"
  if ! "$convert" -q "$m" --format iqm --sequences all -o "$work/$name/bare.iqm" 2>"$work/$name/refused.txt"; then
    printf '%-22s refused as IQM: %s\n' "$name" "$(cat "$work/$name/refused.txt")"
    continue
  fi
  "$convert" -q "$m" --sequences all -o "$work/$name/bare.md3"
  iqm=$(stat -c %s "$work/$name/bare.iqm") md3=$(stat -c %s "$work/$name/bare.md3")
  # A model that is no player (a building) leaves its player columns empty.
  piqm=- pmd3=- pratio=-
  if "$convert" -q "$m" --package "$work/$name/piqm" --player "$name" --format iqm >/dev/null 2>&1 &&
     "$convert" -q "$m" --package "$work/$name/pmd3" --player "$name" >/dev/null 2>&1; then
    piqm=$(bytes "$work/$name/piqm" '*.iqm') pmd3=$(bytes "$work/$name/pmd3" '*.md3') pratio=$(ratio "$piqm" "$pmd3")
  fi
  time=$(farm-bench -n "$runs" "${pin[@]}" --timeout 600 \
           --vs "$convert -q $m --sequences all -o $work/$name/t.md3" \
           -- "$convert" -q "$m" --format iqm --sequences all -o "$work/$name/t.iqm" 2>&1 |
         awk '$1 == "A/B" && $2 == "wall" { print $4 }')
  printf '%-22s %12s %12s %7s %12s %12s %7s %10s\n' "$name" "$iqm" "$md3" "$(ratio "$iqm" "$md3")" "$piqm" "$pmd3" "$pratio" "${time:-?}"
done
echo "ratios are IQM / MD3; the time ratio is the median of the paired wall times (farm-bench A/B)"
