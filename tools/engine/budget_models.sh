#!/usr/bin/env bash
# The game-ready budget against the real engine: the large generated models of make-budget-models
# (and the bundled sample) are converted with --game-ready --sequences all, checked with --check,
# and asked of the engine with a player's default memory (q3load.sh, one file per run, both
# renderers). Prints what the converter fitted, the check's verdict and the engine's.
#
# Usage: budget_models.sh [BUILD_DIR]   (default build/release)
# Not part of the test suite: it needs the engine and takes about half a minute.
set -uo pipefail
BUILD=${1:-build/release}
CONVERT=$BUILD/tessaline-convert
Q3LOAD=${Q3LOAD:-$(command -v q3load.sh || echo /work/shared/tools/q3load.sh)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/budget-models.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

"$BUILD/tools/make-budget-models" "$WORK" || exit 2
cp examples/windmill.mdx "$WORK/" 2>/dev/null
status=0 files=()
for m in "$WORK"/*.mdx; do
  out=${m%.mdx}.md3
  echo "== $(basename "$m")"
  if "$CONVERT" "$m" --game-ready --sequences all -o "$out" | grep -E '^(Wrote .*md3|Fitted)'; then
    "$CONVERT" --check "$out" | tail -1 || status=1
    files+=("$out")
  fi
done
[ ${#files[@]} -gt 0 ] && { Q3LOAD_HUNK=default Q3LOAD_BATCH=1 "$Q3LOAD" "${files[@]}" || status=1; }
exit $status
