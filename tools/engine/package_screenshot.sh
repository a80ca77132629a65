#!/usr/bin/env bash
# Draws a converted model in the real engine and takes a screenshot of it: ioquake3 with OpenArena's
# data (apt-get install openarena), headless under a private Xvfb. The package (a .pk3, or a folder
# holding models/ and scripts/, as tessaline-convert --package writes them) is put in a private home
# folder's baseoa, a map is loaded, and once the player is in the game the console is told
#   testmodel models/NAME/NAME.md3; nextframe (FRAME times); wait; screenshot
# The screenshot (TGA) is converted to PNG with tessaline-convert --texture.
#
# Usage: package_screenshot.sh PACKAGE NAME OUT.png
#   PACKAGE  a .pk3 file or a package folder      NAME  the package's model name (models/NAME/NAME.md3)
# Environment: ENGINE (/usr/lib/ioquake3/ioquake3), BASEPATH (/usr/lib/openarena), MAP (aggressor),
# RENDERER (opengl2), CONVERT (build/release/tessaline-convert), FRAMES (frames drawn first, 30),
# FRAME (the model's frame shown, 0; the frame tables beside the MD3 say where each sequence starts).
# Not part of the test suite: it needs the engine and its data, and takes about ten seconds.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '9,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
PACKAGE=$(readlink -f "$1") NAME=$2 OUT=$3
FRAMES=${FRAMES:-30} FRAME=${FRAME:-0}
source "$(dirname "$0")/engine_session.sh"

engine_prepare "$PACKAGE" "$NAME"
engine_start
next=""
for _ in $(seq "$FRAME"); do next="$next
nextframe"; done
engine_run_config "cg_drawGun 0
cg_draw2D 0
testmodel models/$NAME/$NAME.md3$next
wait $FRAMES
screenshot
wait 5
quit"
grep -E "Can't register|WARNING: .*($NAME|models/)" "$WORK/engine.log" >&2 || true
engine_screenshot "$OUT"
