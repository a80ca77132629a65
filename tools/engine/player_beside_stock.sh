#!/usr/bin/env bash
# Shows a converted player model in the real engine beside one of the game's own player models
# (Sarge, the first bot's), seen the same way, to compare their sizes: ioquake3 with OpenArena's
# data, headless under a private Xvfb (as player_screenshot.sh). The player stands still in god mode
# and is seen in the third person from the front, then takes the game's model where it stands and
# is seen again. The two screenshots (TGA) are converted to PNG and put side by side into OUT.png,
# the converted model on the left: the camera stands the same way to each at the same place, so
# their heights on the screen compare as their heights in the game. The engine's log is searched
# for what the game says about a player model it cannot use, as player_screenshot.sh does.
#
# Usage: player_beside_stock.sh PACKAGE NAME OUT.png
#   PACKAGE  a .pk3 file or a package folder      NAME  the player model's name (models/players/NAME/)
# Environment: as player_screenshot.sh, and STOCK (the game's model, sarge), RANGE (the camera's
# distance, 90), ANGLE (its angle about the player, 160: from the front and a little to the side).
# Needs ImageMagick's montage.
# Not part of the test suite: it needs the engine and its data, and takes about ten seconds.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '12,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
PACKAGE=$(readlink -f "$1") NAME=$2 OUT=$3
STOCK=${STOCK:-sarge} RANGE=${RANGE:-90} ANGLE=${ANGLE:-160}
command -v montage >/dev/null || { echo "needs ImageMagick's montage" >&2; exit 2; }
source "$(dirname "$0")/engine_session.sh"

engine_prepare "$PACKAGE" "$NAME"
# Players load their models at once, not when it suits the game (meanwhile it shows another one).
engine_start +set model "$NAME" +set headmodel "$NAME" +set g_gametype 0 +set developer 1 +set cg_deferPlayers 0
engine_run_config "god
cg_draw2D 0
cg_thirdperson 1
cg_thirdpersonrange $RANGE
cg_thirdpersonangle $ANGLE
wait 60
screenshot
model $STOCK
headmodel $STOCK
wait 120
screenshot
wait 10
quit"
[ -z "${LOG:-}" ] || cp "$WORK/engine.log" "$LOG"
status=0
engine_player_problems "$NAME" || status=1
mapfile -t shots < <(find "$WORK/home" -name 'shot*.tga' | sort)
[ "${#shots[@]}" -eq 2 ] || { echo "the engine wrote ${#shots[@]} screenshots, not 2" >&2; tail -20 "$WORK/engine.log" >&2; exit 1; }
"$CONVERT" --texture "${shots[0]}" -o "$WORK/player.png" >/dev/null
"$CONVERT" --texture "${shots[1]}" -o "$WORK/stock.png" >/dev/null
montage "$WORK/player.png" "$WORK/stock.png" -tile 2x1 -geometry +4+0 "$OUT"
echo "wrote $OUT"
exit $status
