#!/usr/bin/env bash
# Real units and a large building as IQM, against the real engine (ioquake3 with OpenArena's data):
#   players    each unit is written as an IQM player package (--player NAME --format iqm) and played
#              with player_screenshot.sh (third person, running and shooting); any line of the engine's
#              log about a model, skin, tag or animation it cannot use fails the unit. The MD3 player of
#              the same unit is written too, and the two packages' model bytes are printed side by side.
#   building   the building is written as a bare IQM with --sequences all; every sequence must keep as
#              many frames as --info gives it at the rate (its full length at its full rate), --check
#              must say the engine loads it, and the engine itself must load it with its default memory
#              (q3load.sh, one file per run, both renderers).
# GAME_TREE is a folder of the game's models and textures at their game paths (Units/Human/Footman/...).
#
# Usage: iqm_engine_check.sh GAME_TREE [SHOTS_DIR]
#   SHOTS_DIR  where each player's screenshot goes as iqm_player_NAME_running_shooting.png (default: none kept)
# Environment: CONVERT (build/release/tessaline-convert), UNITS (game paths of the units: the Footman,
# Grunt, Archer and Mountain King), BUILDING (the Human town hall), FPS (15), Q3LOAD (q3load.sh on the PATH,
# else /work/shared/tools/q3load.sh); the engine scripts' ENGINE, BASEPATH, MAP, RENDERER.
# Not part of the test suite: it needs the engine and the game's models, and takes about two minutes.
set -uo pipefail
[ $# -ge 1 ] && [ -d "$1" ] || { sed -n '13,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
TREE=$(readlink -f "$1") SHOTS=${2:-}
HERE=$(dirname "$(readlink -f "$0")")
CONVERT=$(readlink -f "${CONVERT:-build/release/tessaline-convert}")
export CONVERT
UNITS=${UNITS:-Units/Human/Footman/Footman.mdx Units/Orc/Grunt/Grunt.mdx Units/NightElf/Archer/Archer.mdx Units/Human/HeroMountainKing/HeroMountainKing.mdx}
BUILDING=${BUILDING:-Buildings/Human/TownHall/TownHall.mdx}
FPS=${FPS:-15}
Q3LOAD=${Q3LOAD:-$(command -v q3load.sh || echo /work/shared/tools/q3load.sh)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/iqm-engine-check.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
[ -z "$SHOTS" ] || mkdir -p "$SHOTS"

status=0
fail() { echo "FAIL: $*"; status=1; }
model_bytes() { find "$1" -name "$2" -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

for unit in $UNITS; do
  name=$(basename "$unit" .mdx | tr 'A-Z' 'a-z')
  echo "== player $name"
  if ! "$CONVERT" "$TREE/$unit" --package "$WORK/$name.iqm" --player "$name" --format iqm --textures "$TREE" >"$WORK/$name.log" 2>&1; then
    cat "$WORK/$name.log"; fail "$name: no IQM player"; continue
  fi
  "$CONVERT" "$TREE/$unit" --package "$WORK/$name.md3" --player "$name" --textures "$TREE" >/dev/null 2>&1 || fail "$name: no MD3 player"
  iqm=$(model_bytes "$WORK/$name.iqm" '*.iqm') md3=$(model_bytes "$WORK/$name.md3" '*.md3')
  echo "models: IQM $iqm bytes, MD3 $md3 bytes ($(awk -v a="$iqm" -v b="$md3" 'BEGIN { printf "%.3f", b ? a / b : 0 }') of the MD3)"
  [ "$iqm" -lt "$md3" ] || fail "$name: the IQM player is not smaller than the MD3 player"
  shot=${SHOTS:+$SHOTS/iqm_player_${name}_running_shooting.png}
  "$HERE/player_screenshot.sh" "$WORK/$name.iqm" "$name" "${shot:-$WORK/$name.png}" || fail "$name: the engine's log has errors about the player"
done

name=$(basename "$BUILDING" .mdx | tr 'A-Z' 'a-z')
echo "== building $name"
out=$WORK/$name/$name.iqm
mkdir -p "$WORK/$name"
if "$CONVERT" "$TREE/$BUILDING" --format iqm --sequences all --fps "$FPS" -o "$out" >"$WORK/$name.log" 2>&1; then
  head -1 "$WORK/$name.log"
  # Frame counts by sequence, in order: what the model's sequences last at the rate, and what the IQM keeps.
  "$CONVERT" --info --json --fps "$FPS" "$TREE/$BUILDING" | jq -r '.sequences[] | "\(.frames) \(.name)"' >"$WORK/want.txt"
  sed -n 's|^[0-9]* \([0-9]*\) [0-9.]* [01] // \(.*\)$|\1 \2|p' "$out.framegroups" >"$WORK/kept.txt"
  if diff "$WORK/want.txt" "$WORK/kept.txt" >"$WORK/frames.diff"; then
    echo "every sequence at its full rate: $(wc -l <"$WORK/kept.txt") sequences, $(awk '{ s += $1 } END { print s }' "$WORK/kept.txt") frames"
  else
    cat "$WORK/frames.diff"; fail "$name: sequences lost frames"
  fi
  "$CONVERT" --check "$out" | tail -2
  "$CONVERT" --check "$out" | tail -1 | grep -q 'the engine loads this file' || fail "$name: --check does not say the engine loads it"
  Q3LOAD_HUNK=default Q3LOAD_BATCH=1 "$Q3LOAD" "$out" || fail "$name: the engine does not load it with its default memory"
else
  cat "$WORK/$name.log"; fail "$name: no IQM"
fi
exit $status
