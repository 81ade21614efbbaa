#!/usr/bin/env bash
# Runs the test suites many times in a row on a busy machine: beside each run, busy processes at
# the same priority as the tests (stress-ng's CPU workers) take the processors from them at any
# moment. A test whose verdict hangs on how the machine schedules it fails here sooner or later.
# Each run's failures are printed as they come; the status is non-zero when any run failed.
# The builds are made first (as scripts/test.sh makes them), without the busy processes.
#   scripts/soak.sh                  the plain build's suite 5 times beside 6 busy processes
#   scripts/soak.sh -n 10 -m 8       10 runs beside 8 busy processes
#   scripts/soak.sh --tsan           the thread sanitizer's suite too (build-tsan)
#   scripts/soak.sh --windows        the Windows build's suite under Wine too (build-windows)
#   scripts/soak.sh --no-plain       leaves the plain build's suite out (with --tsan or --windows)
#   scripts/soak.sh --no-build       runs the suites of the build folders as they are
#   scripts/soak.sh -j 2             CTest's parallel tests (default 4)
# Each run's whole output is kept in build-soak/<suite>-<run>.log.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

runs=5
busy=6
jobs=4
plain=1
tsan=0
windows=0
build=1
usage() { sed -n '2,14s/^# \{0,1\}//p' "$0"; }
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift ;;
    -m) busy="$2"; shift ;;
    -j) jobs="$2"; shift ;;
    --tsan) tsan=1 ;;
    --windows) windows=1 ;;
    --no-plain) plain=0 ;;
    --no-build) build=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
for n in "$runs" "$busy" "$jobs"; do
  if ! [[ "$n" =~ ^[0-9]+$ ]]; then echo "soak.sh: $n is no count" >&2; exit 2; fi
done

"$top/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
stress=""
cleanup() {
  if [ -n "$stress" ]; then kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true; fi
  rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The suites, and their builds as scripts/test.sh makes them (scripts/builds.sh).
suites=()
[ "$plain" -eq 1 ] && suites+=(plain)
[ "$tsan" -eq 1 ] && suites+=(tsan)
[ "$windows" -eq 1 ] && suites+=(windows)
if [ ${#suites[@]} -eq 0 ]; then echo "soak.sh: no suite to run" >&2; exit 2; fi
source "$top/scripts/builds.sh"
build_of() { if [ "$1" = plain ]; then echo tests; else echo "$1"; fi; }
folder() { build_dir "$(build_of "$1")"; }
if [ "$build" -eq 1 ]; then
  # The Windows tests on a line use the plain build's simulated module and terminal peer.
  if [ "$windows" -eq 1 ] && [ "$plain" -eq 0 ]; then make_build tests; fi
  for s in "${suites[@]}"; do echo "== $s build"; make_build "$(build_of "$s")"; done
fi
for s in "${suites[@]}"; do
  if [ ! -f "$(folder "$s")/CTestTestfile.cmake" ]; then
    echo "soak.sh: $(folder "$s") holds no build with tests" >&2
    exit 2
  fi
done

# The busy processes: as many CPU workers as asked, at the tests' own priority.
if [ "$busy" -gt 0 ]; then
  stress-ng --cpu "$busy" --timeout 0 --quiet &
  stress=$!
fi
logs="$top/build-soak"
mkdir -p "$logs"
echo "== $runs runs of: ${suites[*]}; $busy busy processes beside them; ctest -j$jobs"

failed=0
declare -A failures
for s in "${suites[@]}"; do failures[$s]=0; done
for ((run = 1; run <= runs; run++)); do
  for s in "${suites[@]}"; do
    log="$logs/$s-$run.log"
    start=$SECONDS
    status=0
    (cd "$(folder "$s")" && ctest --output-on-failure -j"$jobs" --timeout 300) >"$log" 2>&1 ||
      status=$?
    took=$((SECONDS - start))
    summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)"
    if [ "$status" -eq 0 ]; then
      echo "run $run/$runs $s: passed (${summary:-?}) in ${took} s"
    else
      failed=1
      failures[$s]=$((failures[$s] + 1))
      echo "run $run/$runs $s: FAILED (${summary:-ctest status $status}) in ${took} s; $log"
      # The failed tests, or ctest's own last words when it could not run them.
      if grep -q 'The following tests FAILED:' "$log"; then
        sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
      else
        tail -n 5 "$log"
      fi
    fi
  done
done

echo "== soak over"
for s in "${suites[@]}"; do
  echo "$s: $((runs - failures[$s])) of $runs runs passed"
done
exit "$failed"
