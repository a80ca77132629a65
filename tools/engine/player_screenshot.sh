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
ENGINE=${ENGINE:-/usr/lib/ioquake3/ioquake3}
BASEPATH=${BASEPATH:-/usr/lib/openarena}
MAP=${MAP:-aggressor}
RENDERER=${RENDERER:-opengl2}
CONVERT=${CONVERT:-build/release/tessaline-convert}
FRAMES=${FRAMES:-60}
[ -x "$ENGINE" ] && [ -d "$BASEPATH/baseoa" ] || { echo "no engine or data: apt-get install openarena" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/q3player.XXXXXX")
XPID= EPID=
cleanup() {
  [ -n "$EPID" ] && kill -9 "$EPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/home/baseoa"
if [ -d "$PACKAGE" ]; then
  cp -r "$PACKAGE"/. "$WORK/home/baseoa/"
else
  cp "$PACKAGE" "$WORK/home/baseoa/zzz-$NAME.pk3"
fi
# Seen from the front and a little to the side, running and shooting; a bot makes it a match.
cat >"$WORK/home/baseoa/shot.cfg" <<CFG
cg_draw2D 0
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
quit
CFG

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null && break; sleep 0.05; done

: >"$WORK/engine.log"
mkfifo "$WORK/in"
exec {wfd}<>"$WORK/in"
DISPLAY=:$(cat "$WORK/display") LIBGL_ALWAYS_SOFTWARE=1 HOME=$WORK/home "$ENGINE" \
  +set fs_basepath "$BASEPATH" +set fs_homepath "$WORK/home" +set com_basegame baseoa \
  +set cl_renderer "$RENDERER" +set com_introplayed 1 +set net_enabled 0 +set sv_pure 0 +set s_initsound 0 \
  +set r_mode -1 +set r_customwidth 640 +set r_customheight 480 +set r_fullscreen 0 \
  +set model "$NAME" +set headmodel "$NAME" +set g_gametype 0 +set developer 1 \
  +devmap "$MAP" <"$WORK/in" >"$WORK/engine.log" 2>&1 &
EPID=$!
deadline=$((SECONDS + 90))
until grep -q 'entered the game' "$WORK/engine.log" || [ $SECONDS -ge $deadline ] || ! kill -0 "$EPID" 2>/dev/null; do sleep 0.1; done
grep -q 'entered the game' "$WORK/engine.log" || { tail -20 "$WORK/engine.log" >&2; exit 1; }
echo "exec shot.cfg" >&$wfd
deadline=$((SECONDS + 90))
while kill -0 "$EPID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
EPID=
[ -z "${LOG:-}" ] || cp "$WORK/engine.log" "$LOG"
status=0
if grep -E -i "Error parsing animation|Failed to load|Can't register|tag_[a-z]* not found|no tag|$NAME.*(not found|missing)" \
    "$WORK/engine.log" >&2; then
  status=1
fi
shot=$(find "$WORK/home" -name 'shot*.tga' | head -1)
[ -n "$shot" ] || { echo "the engine wrote no screenshot" >&2; tail -20 "$WORK/engine.log" >&2; exit 1; }
"$CONVERT" --texture "$shot" -o "$OUT" >/dev/null
echo "wrote $OUT"
exit $status
