#!/usr/bin/env bash
# Builds the Debian package in a build of its own (build/package: Release, installed under /usr,
# with Debian's hardening flags) and checks it: lintian must report no error, apt must be able to
# install it here, and the programs it holds must run. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null

BUILD_DIR=${BUILD_DIR:-build/package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes CXXFLAGS and LDFLAGS when it first configures; the preprocessor's flags go with them.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS CFLAGS LDFLAGS
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTESS_BUILD_TESTS=OFF -DTESS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" >/dev/null
rm -f "$BUILD_DIR"/tessaline_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD_DIR"/tessaline_*.deb)

lintian --fail-on error "$deb"
apt-get install --simulate "./$deb" >/dev/null
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/tessaline-convert" --version >/dev/null
"$unpacked/usr/bin/tessaline" --version >/dev/null
echo "$deb"
