#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite: the unit, GUI and render tests under a
# virtual display, the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and
# a bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

# Xvfb with Mesa's software OpenGL for the tests that need a display.
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 0700 "$XDG_RUNTIME_DIR"
export LIBGL_ALWAYS_SOFTWARE=1
# The display is started here, so a test that cannot reach it fails rather than skips.
export TESS_REQUIRE_DISPLAY=1
# -noreset: by default the server resets each time its last client leaves, and refuses the
# connections that arrive meanwhile; the display tests come and go one process after another.
run_under_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}

echo "== tests (release build)"
run_under_display ctest --test-dir build/release --output-on-failure -j "$JOBS"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if [ ! -f build/sanitize/build.ninja ]; then
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DTESS_SANITIZE=address,undefined -DTESS_BUILD_BENCH=OFF
fi
cmake --build build/sanitize
# LeakSanitizer's tracer has crashed at the exit of display test processes, after the tests had
# passed, while scanning thread-local storage; those tests no longer scan it (tests/support). A
# failing test is run again only when that is all that went wrong: its output says every test
# passed and then shows the tracer's own fatal error. Any other failure stands, so a fault that
# shows only now and then is not hidden by a second run that happens to pass.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! run_under_display ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"; then
  # Every failed test's section of ctest's log must show all its tests passed, then the tracer.
  if ! awk '
    /^[0-9]+\/[0-9]+ Testing: / { passed = 0; tracer = 0; other = 0 }
    /\[  PASSED  \]/ { passed = 1 }
    /\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer: detected/ { other = 1 }
    /Tracer caught signal|LeakSanitizer has encountered a fatal error/ { tracer = 1 }
    /^Test Failed\.$/ { if (!passed || !tracer || other) bad = 1 }
    END { exit bad }' build/sanitize/Testing/Temporary/LastTest.log; then
    echo "sanitizer tests failed" >&2
    exit 1
  fi
  echo "-- only the leak tracer failed; those tests once more"
  run_under_display ctest --test-dir build/sanitize --output-on-failure --rerun-failed
fi
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== fuzzing (${FUZZ_SECONDS} s per target)"
if [ ! -f build/fuzz/build.ninja ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DTESS_SANITIZE=address,undefined -DTESS_BUILD_FUZZ=ON -DTESS_BUILD_GUI=OFF -DTESS_BUILD_TESTS=OFF -DTESS_BUILD_BENCH=OFF
fi
cmake --build build/fuzz
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/${name#fuzz_}
  echo "-- $name"
  "$target" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -rss_limit_mb=2048 "$corpus" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")}
done
echo "== all tests passed"
