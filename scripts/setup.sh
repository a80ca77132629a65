#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs (only the missing ones) and configures and
# builds it into build/release. Quick when everything is already present.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain and build
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  # tests and benchmarks; locales: the sources localedef compiles a comma-decimal locale from
  googletest libgtest-dev libgmock-dev libbenchmark-dev locales
  # the shells whose completion of tessaline-convert the tests drive
  bash-completion zsh fish
  # a file system without unnamed temporary files (FUSE, bindfs) for the tests of stopped writes
  bindfs fuse3
  # desktop program and preview: Qt 6 Widgets with OpenGL
  qt6-base-dev libqt6opengl6-dev libgl-dev
  # headless display with Mesa's software OpenGL for GUI and render tests
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core libxcb1-dev
  # image decoding for preview textures; zlib to size a PNG's data before it is decoded and to deflate
  # the .pk3 archive of a game package
  libstb-dev zlib1g-dev
  # libjpeg-turbo: the four raw channels of a BLP texture's JPEG content, and the tests' BLP writer
  libjpeg62-turbo-dev
  # libsquish: the BC1 to BC3 blocks of DDS textures
  libsquish-dev
  # libzip: the tests read the .pk3 archives back with it, and write the same files for comparison
  libzip-dev
  # command-line parsing
  libcli11-dev
  # an independent MD3 reader for checking our output
  assimp-utils
  # the Debian package (scripts/package.sh): dpkg-shlibdeps for its dependencies, lintian to check it
  dpkg-dev lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build/release}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR"
