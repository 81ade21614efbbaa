#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, then the Windows build (MinGW-w64: the
# parts without widgets, the Windows face and the setup program) with its tests under Wine, then
# the address and undefined behaviour sanitizers, then the thread sanitizer over the parts
# without widgets (both built with Clang), then the fuzz targets for 20 s each (scripts/fuzz.sh). After the plain build,
# the install check (scripts/check_install.sh) packages that build and tries the packages as a
# user would.
# Everything it needs is installed first.
#   scripts/test.sh               all of it
#   scripts/test.sh --quick       the plain build only
#   scripts/test.sh --no-fuzz     all but the fuzzing
#   scripts/test.sh --no-windows  all but the Windows build
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
jobs="$(nproc)"
# Each step says when it starts, counted from the start of this script (set-up included).
mark() { echo "== $* [$((SECONDS / 60)) min $((SECONDS % 60)) s]"; }

# The builds (scripts/builds.sh). The tests mostly wait on serial lines and the clock, so CTest runs
# twice as many at once as there are processors. The Windows build's tests run under Wine in a
# private prefix (build-windows/wineprefix) and a virtual display that the first test makes and
# starts; those on a serial line use the plain build's simulated module and pseudo-terminal peer,
# and the packages take its manual. The end-to-end test keeps a screenshot in
# build-windows/test-artifacts/.
source "$top/scripts/builds.sh"
build_and_test() {  # name
  mark "$1 build"
  make_build "$1"
  mark "$1 tests"
  (cd "$(build_dir "$1")" && ctest --output-on-failure -j"$((jobs * 2))" --timeout 300)
}

quick=0
fuzz=1
windows=1
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --no-fuzz) fuzz=0 ;;
    --no-windows) windows=0 ;;
  esac
done

build_and_test tests
if [ "$quick" -eq 0 ]; then
  if [ "$windows" -eq 1 ]; then
    build_and_test windows
  fi
  mark "install check"
  "$top/scripts/check_install.sh" "$top/build-tests"
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  build_and_test asan
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  # Qt itself is not built for the thread sanitizer: this run covers the threads of the
  # toolkit-free parts (the worker, the serial library, the simulated module).
  build_and_test tsan
  if [ "$fuzz" -eq 1 ]; then
    mark "fuzz"
    "$top/scripts/fuzz.sh"
  fi
fi
mark "all passed"
