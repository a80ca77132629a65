#!/usr/bin/env bash
# Builds MD3 files at the edges of what a player's engine loads (opengl2's zone per surface, the
# default hunk in each renderer) and asks both the real engine (q3load.sh with the engine's default
# memory, one file per run) and tessaline-convert --check about each; prints one line per file and
# whether they agree. Exit status 0 when they agree on every file.
#
# Usage: budget_edges.sh [MODEL.md3...]   (default: the built-in edge files)
# Environment: CONVERT (build/release/tessaline-convert), Q3LOAD (/work/shared/tools/q3load.sh or
# q3load.sh on PATH). Not part of the test suite: it needs the engine and takes a minute or two.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
CONVERT=${CONVERT:-build/release/tessaline-convert}
Q3LOAD=${Q3LOAD:-$(command -v q3load.sh || echo /work/shared/tools/q3load.sh)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/budget-edges.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  # name: surfaces vertices frames
  while read -r name s v f; do
    python3 "$HERE/edge_md3.py" "$WORK/$name.md3" --surfaces "$s" --vertices "$v" --frames "$f"
    files+=("$WORK/$name.md3")
  done <<'EDGES'
zone-999x820 1 999 820
zone-999x830 1 999 830
zone-100x8200 1 100 8200
zone-100x8400 1 100 8400
hunk1-8x999x965 8 999 965
hunk1-8x999x970 8 999 970
hunk2-6x999x540 6 999 540
hunk2-6x999x545 6 999 545
EDGES
fi

declare -A ENGINE
while read -r verdict path; do
  path=${path%%:*}
  ENGINE[$path]=$verdict
done < <(Q3LOAD_HUNK=default Q3LOAD_BATCH=1 "$Q3LOAD" "${files[@]}" 2>/dev/null)

status=0
for f in "${files[@]}"; do
  if "$CONVERT" --check --json "$f" | grep -q '"loads": true'; then check=ACCEPT; else check=REFUSE; fi
  engine=${ENGINE[$f]:-none}
  agree=agree; [ "$engine" = "$check" ] || { agree=DISAGREE; status=1; }
  printf '%-8s engine %-6s check %-6s %s\n' "$agree" "$engine" "$check" "$(basename "$f")"
done
exit $status
