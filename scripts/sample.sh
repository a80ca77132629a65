#!/usr/bin/env bash
# Sets everything up, builds, and converts the bundled sample model to MD3: once exactly as the
# desktop program's "Convert To MD3" writes it, once game-ready, and once as a game package (the MD3
# with its skin, shader script and textures, zipped as a .pk3); converts the second sample, a small
# humanoid, into a player model package; then reads the MD3 files back with assimp, an independent
# MD3 reader, and checks the game-ready file against the engine's limits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p out
convert=build/release/tessaline-convert
$convert --info examples/windmill.mdx
$convert examples/windmill.mdx --plain -o out/windmill.md3
$convert examples/windmill.mdx --sequences all -o out/windmill-game.md3
$convert --check out/windmill-game.md3
rm -f out/windmill.pk3
$convert examples/windmill.mdx --sequences all --package out/windmill.pk3
rm -f out/soldier.pk3
$convert examples/humanoid.mdx --package out/soldier.pk3 --player soldier
for f in out/windmill.md3 out/windmill-game.md3; do
  echo "assimp reads $f:"
  assimp info "$f" -r | grep -E '^(Meshes|Vertices|Faces): +[0-9]'
done
