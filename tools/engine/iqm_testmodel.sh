#!/usr/bin/env bash
# Draws a converted IQM model in the real engine at chosen frames and takes a screenshot of each:
# ioquake3 with OpenArena's data (apt-get install openarena), headless under a private Xvfb. The package
# (a .pk3, or a folder holding models/NAME/NAME.iqm and scripts/, as tessaline-convert --package --format
# iqm writes them) goes into a private home folder's baseoa; once the player is in the game the console
# is told to look back at the player from a third-person camera 150 units away, `testmodel
# models/NAME/NAME.iqm` places the model 100 units in front of the camera (between it and the player),
# the camera draws back until the model is RANGE units away, and for each FRAME in turn `nextframe` steps to it
# and a screenshot is taken. The engine runs with developer 1, so that a frame the model does not have
# shows as "R_AddIQMSurfaces: no such frame"; that line, "Can't register model" and the loader's
# warnings are printed and make the exit status 1. Each screenshot becomes OUT_PREFIX-frameF.png.
#
# Usage: iqm_testmodel.sh PACKAGE NAME OUT_PREFIX FRAME...
# Environment: ENGINE, BASEPATH, MAP (aggressor), RENDERER (opengl2), CONVERT (build/release/tessaline-convert),
# RANGE (the camera's distance once the model is placed, 200), HUNK (com_hunkMegs; unset: the engine's
# default), LOG (a file to keep the engine's log in).
# Not part of the test suite: it needs the engine and its data, and takes about ten seconds.
set -euo pipefail
[ $# -ge 4 ] || { sed -n '13,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
PACKAGE=$(readlink -f "$1") NAME=$2 OUT=$3
shift 3
RANGE=${RANGE:-200}
source "$(dirname "$0")/engine_session.sh"

engine_prepare "$PACKAGE" "$NAME"
args=(+set developer 1)
[ -z "${HUNK:-}" ] || args+=(+set com_hunkMegs "$HUNK")
engine_start "${args[@]}"
config="cg_drawGun 0
cg_draw2D 0
cg_thirdperson 1
cg_thirdpersonangle 180
cg_thirdpersonrange 150
wait 10
testmodel models/$NAME/$NAME.iqm
cg_thirdpersonrange $((RANGE + 50))
wait 10"
at=0
for frame in "$@"; do
  while [ "$at" -lt "$frame" ]; do config+=$'\n'"nextframe"; at=$((at + 1)); done
  config+=$'\n'"wait 5"$'\n'"screenshot frame$frame"
done
engine_run_config "$config"$'\n'"wait 5"$'\n'"quit"
[ -z "${LOG:-}" ] || cp "$WORK/engine.log" "$LOG"
status=0
if grep -E "Can't register|no such frame|R_LoadIQM|R_RegisterIQM|WARNING: .*models/$NAME/" "$WORK/engine.log" >&2; then
  status=1
fi
for frame in "$@"; do
  shot=$(find "$WORK/home" -name "frame$frame.tga" | head -1)
  [ -n "$shot" ] || { echo "the engine wrote no screenshot of frame $frame" >&2; status=1; continue; }
  "$CONVERT" --texture "$shot" -o "$OUT-frame$frame.png" >/dev/null
  echo "wrote $OUT-frame$frame.png"
done
exit $status
