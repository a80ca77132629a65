#!/usr/bin/env bash
# Checks in the real engine which side of a one-sided triangle it draws for the MD3 we write: the
# model of make-facing-model (a green square whose front faces the player, a red one showing its
# back, both one-sided and unshaded) is packaged, drawn with package_screenshot.sh, and the
# screenshot's pure green and pure red pixels are counted. The preview's rule (tests/preview,
# OneSidedLayersShowOnlyTheirFrontFaces...) says: green shows, red does not.
#
# Usage: facing_check.sh [OUT.png]   (the screenshot is kept there when given)
# Environment: BUILD (build/release), and what package_screenshot.sh takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build/release}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/facing.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$BUILD/tools/make-facing-model" "$WORK"
"$BUILD/tessaline-convert" "$WORK/facing.mdx" --game-ready --package "$WORK/pkg" >/dev/null 2>&1
CONVERT="$BUILD/tessaline-convert" tools/engine/package_screenshot.sh "$WORK/pkg" facing "$WORK/shot.tga" >/dev/null
[ $# -ge 1 ] && "$BUILD/tessaline-convert" --texture "$WORK/shot.tga" -o "$1" >/dev/null
python3 - "$WORK/shot.tga" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
depth = data[16] // 8
pixels = data[18 + data[0]:]
green = red = 0
for i in range(0, len(pixels) - depth + 1, depth):
    b, g, r = pixels[i], pixels[i + 1], pixels[i + 2]
    green += g >= 230 and r <= 20 and b <= 20
    red += r >= 230 and g <= 20 and b <= 20
print(f"front (green) pixels: {green}, back (red) pixels: {red}")
sys.exit(0 if green > 1000 and red == 0 else 1)
PY
