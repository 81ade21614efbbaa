#!/usr/bin/env bash
# Start-up benchmark: for the program and for a bare Qt dialog with one Chinese label, the time
# from process start to the window mapped and to its first paint, the peak memory and the CPU
# time, as medians over several runs. The two programs take turns run by run, so that a busy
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
for _ in $(seq "$runs"); do
  echo "program $("$watch" -- "$build/bin/Tesmar")"
  echo "bare $("$watch" -- "$build/bin/tesmar-baredialog")"
done >"$scratch/runs"

# Median of column c (2: map, 3: first paint, 4: peak RSS, 5: CPU) for one program.
median() {
  awk -v who="$1" -v c="$2" '$1 == who { print $c }' "$scratch/runs" | sort -n |
    awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
declare -A m
for who in program bare; do
  for c in 2 3 4 5; do m[$who$c]="$(median "$who" "$c")"; done
done
printf '%-8s %10s %16s %15s %8s   (medians of %d runs)\n' "" "map (ms)" "first paint (ms)" "peak RSS (KiB)" "CPU (ms)" "$runs"
for who in program bare; do
  printf '%-8s %10.1f %16.1f %15d %8.1f\n' "$who" "${m[${who}2]}" "${m[${who}3]}" "${m[${who}4]}" "${m[${who}5]}"
done
awk -v a="${m[program2]}" -v b="${m[bare2]}" -v c="${m[program3]}" -v d="${m[bare3]}" \
    -v e="${m[program4]}" -v f="${m[bare4]}" -v g="${m[program5]}" -v h="${m[bare5]}" 'BEGIN {
  printf "%-8s %10.2f %16.2f %15.2f %8.2f\n", "ratio", a/b, c/d, e/f, g/h
  printf "targets: first paint at most 1.15 times the bare dialog, peak RSS at most 1.20 times\n"
}'
