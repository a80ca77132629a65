#!/usr/bin/env bash
# Plays a converted player model in the real engine and takes a third-person screenshot of it shooting:
# ioquake3 with OpenArena's data (apt-get install openarena), headless under a private Xvfb. The package
# (a .pk3, or a folder holding models/players/NAME/, as tessaline-convert --player writes it) goes into a
# private home folder's baseoa; the player's model is NAME, a map is loaded, a bot joins, and once the
# player is in the game the console is told
#   cg_thirdperson 1; +forward; +attack; wait; screenshot
# The engine's log is then searched for what the game says about a player model it cannot use: an
# animation file it cannot parse, a model, skin or tag it cannot find. Those lines are printed and make the
# exit status 1. The screenshot (TGA) is converted to PNG with tessaline-convert --texture.
#
# Usage: player_screenshot.sh PACKAGE NAME OUT.png
#   PACKAGE  a .pk3 file or a package folder      NAME  the player model's name (models/players/NAME/)
# Environment: ENGINE (/usr/lib/ioquake3/ioquake3), BASEPATH (/usr/lib/openarena), MAP (aggressor),
# RENDERER (opengl2), CONVERT (build/release/tessaline-convert), FRAMES (frames played first, 60),
# LOG (a file to keep the engine's log in).
# Not part of the test suite: it needs the engine and its data, and takes about twenty seconds.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '12,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
PACKAGE=$(readlink -f "$1") NAME=$2 OUT=$3
FRAMES=${FRAMES:-60}
source "$(dirname "$0")/engine_session.sh"

engine_prepare "$PACKAGE" "$NAME"
engine_start +set model "$NAME" +set headmodel "$NAME" +set g_gametype 0 +set developer 1
# Seen from the front and a little to the side, running and shooting; a bot makes it a match.
engine_run_config "cg_draw2D 0
cg_thirdperson 1
cg_thirdpersonrange 90
cg_thirdpersonangle 150
addbot sarge 1
wait $FRAMES
+forward
+attack
wait 12
screenshot
wait 10
-attack
-forward
wait 5
quit"
[ -z "${LOG:-}" ] || cp "$WORK/engine.log" "$LOG"
status=0
engine_player_problems "$NAME" || status=1
engine_screenshot "$OUT"
exit $status
