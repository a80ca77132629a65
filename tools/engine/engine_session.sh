# Sourced by the engine scripts: one headless session of the real engine (ioquake3 with OpenArena's
# data) under a private Xvfb, with a private home folder whose baseoa holds the package under test.
#
#   engine_prepare PACKAGE NAME      a temporary home with the package (.pk3 or folder) in baseoa
#   engine_start ARGS...             starts the engine on $MAP with ARGS and waits until the player
#                                    is in the game (exit 1 with the log's end otherwise)
#   engine_run_config TEXT           writes TEXT as shot.cfg, executes it, waits for the engine to quit
#   engine_screenshot OUT.png        converts the screenshot the config took to PNG
#   engine_player_problems NAME      prints what the log says the game cannot use of the player
#                                    model NAME (animation file, models, skins, tags); 1 when any
# $WORK holds engine.log; everything is removed, and the engine and Xvfb ended, on exit.
ENGINE=${ENGINE:-/usr/lib/ioquake3/ioquake3}
BASEPATH=${BASEPATH:-/usr/lib/openarena}
MAP=${MAP:-aggressor}
RENDERER=${RENDERER:-opengl2}
CONVERT=${CONVERT:-build/release/tessaline-convert}
[ -x "$ENGINE" ] && [ -d "$BASEPATH/baseoa" ] || { echo "no engine or data: apt-get install openarena" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/q3session.XXXXXX")
XPID= EPID=
engine_cleanup() {
  [ -n "$EPID" ] && kill -9 "$EPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  rm -rf "$WORK"
}
trap engine_cleanup EXIT

engine_prepare() {
  local package=$1 name=$2
  mkdir -p "$WORK/home/baseoa"
  if [ -d "$package" ]; then
    cp -r "$package"/. "$WORK/home/baseoa/"
  else
    cp "$package" "$WORK/home/baseoa/zzz-$name.pk3"
  fi
}

engine_start() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XPID=$!
  for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null && break; sleep 0.05; done
  : >"$WORK/engine.log"
  mkfifo "$WORK/in"
  exec {ENGINE_INPUT}<>"$WORK/in"
  DISPLAY=:$(cat "$WORK/display") LIBGL_ALWAYS_SOFTWARE=1 HOME=$WORK/home "$ENGINE" \
    +set fs_basepath "$BASEPATH" +set fs_homepath "$WORK/home" +set com_basegame baseoa \
    +set cl_renderer "$RENDERER" +set com_introplayed 1 +set net_enabled 0 +set sv_pure 0 +set s_initsound 0 \
    +set r_mode -1 +set r_customwidth 640 +set r_customheight 480 +set r_fullscreen 0 \
    "$@" +devmap "$MAP" <"$WORK/in" >"$WORK/engine.log" 2>&1 &
  EPID=$!
  local deadline=$((SECONDS + 90))
  until grep -q 'entered the game' "$WORK/engine.log" || [ $SECONDS -ge $deadline ] || ! kill -0 "$EPID" 2>/dev/null; do
    sleep 0.1
  done
  grep -q 'entered the game' "$WORK/engine.log" || { tail -20 "$WORK/engine.log" >&2; exit 1; }
}

engine_run_config() {
  printf '%s\n' "$1" >"$WORK/home/baseoa/shot.cfg"
  echo "exec shot.cfg" >&"$ENGINE_INPUT"
  local deadline=$((SECONDS + 90))
  while kill -0 "$EPID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  EPID=
}

engine_screenshot() {
  local shot
  shot=$(find "$WORK/home" -name 'shot*.tga' | head -1)
  [ -n "$shot" ] || { echo "the engine wrote no screenshot" >&2; tail -20 "$WORK/engine.log" >&2; exit 1; }
  "$CONVERT" --texture "$shot" -o "$1" >/dev/null
  echo "wrote $1"
}

engine_player_problems() {
  ! grep -E -i "Error parsing animation|Failed to load|Can't register|tag_[a-z]* not found|no tag|$1.*(not found|missing)" \
    "$WORK/engine.log" >&2
}
