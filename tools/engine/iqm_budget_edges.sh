#!/usr/bin/env bash
# Builds IQM files at the edges of what a player's engine loads (the hunk in each renderer, the
# loader's file size limit) with make-iqm-edges, and asks both the real engine (q3load.sh with the
# engine's default memory, one file per run, each renderer on its own) and tessaline-convert --check
# about each; prints one line per file and renderer, and whether they agree. Exit status 0 when they
# agree on every one.
#
# Usage: iqm_budget_edges.sh [BUILD_DIR]   (default build/release)
# Environment: Q3LOAD (/work/shared/tools/q3load.sh or q3load.sh on PATH). Not part of the test
# suite: it needs the engine and takes a minute or two.
set -uo pipefail
BUILD=${1:-build/release}
CONVERT=$BUILD/tessaline-convert
Q3LOAD=${Q3LOAD:-$(command -v q3load.sh || echo /work/shared/tools/q3load.sh)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/iqm-edges.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# name: joints frames [file bytes]
while read -r name joints frames bytes; do
  "$BUILD/tools/make-iqm-edges" "$WORK" "$name" "$joints" "$frames" $bytes || exit 2
done <<'EDGES'
hunk2-128x22765 128 22765
hunk2-128x22780 128 22780
hunk1-128x24020 128 24020
hunk1-128x24040 128 24040
size-16MiB 1 1 16777216
size-16MiB+4 1 1 16777220
EDGES

status=0
for renderer in opengl1 opengl2; do
  declare -A ENGINE=()
  while read -r verdict path; do ENGINE[${path%%:*}]=$verdict; done \
    < <(Q3LOAD_HUNK=default Q3LOAD_BATCH=1 "$Q3LOAD" -r "$renderer" "$WORK"/*.iqm 2>/dev/null)
  for f in "$WORK"/*.iqm; do
    json=$("$CONVERT" --check --json "$f")
    check=ACCEPT
    if grep -q "\"code\": \"hunk-$renderer\"\|\"code\": \"file-too-large\"" <<<"$json"; then check=REFUSE; fi
    engine=${ENGINE[$f]:-none}
    agree=agree; [ "$engine" = "$check" ] || { agree=DISAGREE; status=1; }
    printf '%-8s %-7s engine %-6s check %-6s %s\n' "$agree" "$renderer" "$engine" "$check" "$(basename "$f")"
  done
done
exit $status
