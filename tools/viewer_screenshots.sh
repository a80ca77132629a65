#!/bin/sh
# Pictures of the desktop viewer under a virtual display: the sample model, and a large generated
# building beside copies of the sample's textures, each paused on a frame without touching the zoom.
# Usage: tools/viewer_screenshots.sh BUILD_DIR OUT_DIR   (e.g. build/rel /tmp)
set -eu
build=${1:?build folder}
out=${2:?output folder}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$root/examples/Textures" "$root/examples/ReplaceableTextures" "$work/"
"$build/tools/make-building-model" "$work/hall.mdx"

shoot() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LIBGL_ALWAYS_SOFTWARE=1 \
        "$build/app/tessaline-screenshot" "$@"
}
shoot "$root/examples/windmill.mdx" "$out/viewer-small.png" --frame 8 --grid
shoot "$work/hall.mdx" "$out/viewer-large.png" --frame 20 --size 1100x640 --dark --grid
