#!/usr/bin/env bash
# Start-up benchmark: for the program and for a bare Qt dialog with one Chinese label, the time
# from process start to the window mapped and to its first paint, the peak memory and the CPU
# time, each as its minimum, median and maximum over several runs. A run whose window is never
# mapped or painted fails the benchmark. The two programs take turns run by run, so that a busy
# moment of the machine falls on both alike. The X client tools/startwatch watches the X server
# for the map and the first damage of each window. Runs in a private virtual X display, with a
# private home folder so that nothing of the user's is read or written.
# Usage: tools/bench_startup.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-15}"
if [ -z "${TESMAR_BENCH_INSIDE:-}" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target Tesmar tesmar-baredialog tesmar-startwatch -j"$(nproc)" >/dev/null
  # Measure in a private virtual display: the script runs itself again inside one.
  TESMAR_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run"
unset XDG_CONFIG_HOME XDG_STATE_HOME QT_QPA_PLATFORM

watch="$build/bin/tesmar-startwatch"
for _ in 1 2; do  # warm the caches of both
  "$watch" -- "$build/bin/Tesmar" >/dev/null
  "$watch" -- "$build/bin/tesmar-baredialog" >/dev/null
done
# One run of a program: its figures, or the end of the benchmark when its window never showed.
measure() {
  local figures
  figures="$("$watch" -- "$@")" || { echo "bench_startup: no window from $*" >&2; exit 1; }
  echo "$figures"
}
for _ in $(seq "$runs"); do
  echo "program $(measure "$build/bin/Tesmar")"
  echo "bare $(measure "$build/bin/tesmar-baredialog")"
done >"$scratch/runs"

# Minimum, median and maximum of column c (2: map, 3: first paint, 4: peak RSS, 5: CPU) for one
# program.
spread() {
  awk -v who="$1" -v c="$2" '$1 == who { print $c }' "$scratch/runs" | sort -n |
    awk '{a[NR]=$1} END {printf "%s %s %s", a[1], (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2, a[NR]}'
}
declare -A m
printf '%-8s %-22s %-22s %-22s %-22s (%d runs)\n' "" "map (ms)" "first paint (ms)" "peak RSS (KiB)" "CPU (ms)" "$runs"
printf '%-8s %-22s %-22s %-22s %-22s\n' "" "min / median / max" "min / median / max" "min / median / max" "min / median / max"
for who in program bare; do
  line="$(printf '%-8s' "$who")"
  for c in 2 3 4 5; do
    s="$(spread "$who" "$c")"
    m[$who$c]="$(echo "$s" | awk '{print $2}')"
    line+="$(echo "$s" | awk '{printf " %-22s", $1 " / " $2 " / " $3}')"
  done
  echo "$line"
done
awk -v a="${m[program2]}" -v b="${m[bare2]}" -v c="${m[program3]}" -v d="${m[bare3]}" \
    -v e="${m[program4]}" -v f="${m[bare4]}" -v g="${m[program5]}" -v h="${m[bare5]}" 'BEGIN {
  printf "ratio of the medians: map %.2f, first paint %.2f, peak RSS %.2f, CPU %.2f\n", a/b, c/d, e/f, g/h
  printf "targets: first paint at most 1.15 times the bare dialog, peak RSS at most 1.20 times\n"
}'
