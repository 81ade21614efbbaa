#!/usr/bin/env bash
# Start-up benchmark: the time from process start to the main window shown, and the peak memory,
# for the program and for a bare Qt dialog with one Chinese label, as medians over several runs.
# Runs in a private virtual X display. Usage: tools/bench_startup.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-7}"
if [ -z "${TESMAR_BENCH_INSIDE:-}" ]; then
"$top/scripts/setup.sh"
for p in xdotool time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || {
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get install -y -qq "$p" >/dev/null
  }
done
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Tesmar tesmar-baredialog -j"$(nproc)" >/dev/null
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

# One run: start the program, wait until a window with the title is mapped, then close it.
# Prints "milliseconds kilobytes".
one_run() {  # program, window title
  local stats start pid shown
  stats="$(mktemp)"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$stats" "$1" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync polls only twice a second; poll every few milliseconds instead.
  until xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1; do sleep 0.005; done
  shown=$(date +%s%N)
  sleep 0.3  # let the first paint finish, so the memory it takes counts
  pkill -TERM -P "$pid" || true
  wait "$pid" 2>/dev/null || true
  echo "$(( (shown - start) / 1000000 )) $(tail -n 1 "$stats")"
  rm -f "$stats"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

measure() {  # label, program, title
  local times=() mems=() t m
  for _ in $(seq "$runs"); do
    read -r t m < <(one_run "$2" "$3")
    times+=("$t"); mems+=("$m")
  done
  local tm mm
  tm=$(printf '%s\n' "${times[@]}" | median)
  mm=$(printf '%s\n' "${mems[@]}" | median)
  echo "$1 $tm $mm"
}

# Measure in a private virtual display: the script runs itself again inside one.
if [ -z "${TESMAR_BENCH_INSIDE:-}" ]; then
  TESMAR_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi
{
  measure program "$build/bin/Tesmar" 'ORV-Tesmar'
  measure bare "$build/bin/tesmar-baredialog" 'Bare'
} | awk '
  { t[$1]=$2; m[$1]=$3 }
  END {
    printf "%-10s %14s %16s\n", "", "to shown (ms)", "peak RSS (KiB)"
    printf "%-10s %14d %16d\n", "program", t["program"], m["program"]
    printf "%-10s %14d %16d\n", "bare", t["bare"], m["bare"]
    printf "%-10s %14.2f %16.2f   (target: at most 1.30 on both)\n", "ratio", t["program"]/t["bare"], m["program"]/m["bare"]
  }'
