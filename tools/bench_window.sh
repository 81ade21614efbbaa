#!/usr/bin/env bash
# Window benchmark: the real program and the floor, timed the same way from outside, on a real
# (virtual) X display. The program runs from a portable folder of its own, with the module type
# in fixed mode and the simulated module's port selected (reply delay 50 ms, 9600 baud).
#  - the probe: from a click on 打开 (a pointer click sent with the XTEST extension) to the first
#    rectangle drawn into label 模块状态, which the window draws when it shows 找到模块 (the X
#    server's DAMAGE reports, every rectangle); then 关闭. Its runs take turns with runs of
#    tesmar-linefloor, which makes the same identify and settings exchanges knowing each reply's
#    length, timed from its start to its exit.
#  - a silent module (one at 19200 on a line at 9600): the window opened on it, the context
#    switches of the module session's worker thread and of the whole program, second by second.
# The X client tools/windowwatch makes both measurements; `tesmar-benchlink --geometry` gives the
# label's and the button's places in the window. Targets: the probe's median at most 1.10 times
# the floor's; the worker's context switches at most 3 a second over the ten seconds. A run that
# fails fails the benchmark.
# Runs in a private virtual X display, with a private home folder, no session bus.
# Usage: tools/bench_window.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-11}"
seconds=10
delay=50
if [ -z "${TESMAR_BENCH_INSIDE:-}" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target Tesmar tesmar-cli tesmar-simmodule tesmar-linefloor \
    tesmar-benchlink tesmar-windowwatch -j2 >/dev/null
  # Measure in a private virtual display: the script runs itself again inside one.
  TESMAR_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

bin="$build/bin"
scratch="$(mktemp -d)"
mkdir -m 700 "$scratch/run"
# Without a session bus, Qt would wait for one at start (and its accessibility bridge start one).
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_CONFIG_HOME XDG_STATE_HOME QT_QPA_PLATFORM
links="$XDG_RUNTIME_DIR/tesmar-ports"
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "bench_window: $*" >&2; exit 1; }

# The program's own portable folder: the executable beside the text files it reads.
app="$scratch/app"
mkdir "$app"
cp "$bin/Tesmar" "$bin/Company.ini" "$app/"
printf 'Type=B1\r\nSelType=B1\r\n' >"$app/Type.ini"
printf 'Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\nPowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n' \
  >"$app/B1.ini"

sim() {  # name, further options
  local name="$1"
  shift
  "$bin/tesmar-simmodule" --links-dir "$links" --name "$name" --delay "$delay" "$@" "$app/B1.ini" \
    >/dev/null 2>&1 &
  sims+=($!)
  for _ in $(seq 1 1000); do [ -e "$links/$name" ] && return; sleep 0.01; done
  fail "simulated module $name did not start"
}
sim found
sim silent --rate 19200  # hears nothing of a line at 9600

# The port numbers are the program's own (remembered in the state folder): ask the same list.
ports="$("$bin/tesmar-cli" ports -j)"
port_of() {  # the COMn name of a simulated module's link
  echo "$ports" | grep -F "\"device\":\"$links/$1\"" | sed 's/.*"port":"\(COM[0-9]*\)".*/\1/'
}
select_port() {  # the program's saved settings with this port selected
  printf 'SerialPortNum=%s\r\nSerialPortBaud=9600\r\nSerialPortData=8\r\nSerialPortParity=None\r\nSerialPortStop=1\r\n' \
    "$1" >"$app/Tesmar.ini"
}
foundPort="$(port_of found)"
silentPort="$(port_of silent)"
[ -n "$foundPort" ] && [ -n "$silentPort" ] || fail "the simulated modules are not in the port list"

# Where label 模块状态 and button 打开 lie in the window, as the program lays it out.
geometry="$("$bin/tesmar-benchlink" --geometry --lang zh_CN 2> >(grep -v -i 'propagateSizeHints' >&2))" ||
  fail "no geometry of the window"
place() { echo "$geometry" | awk -v n="$1" '$1 == n {print $2}'; }
size="$(place window | cut -d, -f3-)"
label="$(place module-status)"
button="$(place open)"

device="$(readlink -f "$links/found")"
select_port "$foundPort"
"$bin/tesmar-windowwatch" probe --label "$label" --button "$button" --size "$size" \
  --device "$device" --runs "$runs" --warmup 2 \
  --floor "$bin/tesmar-linefloor" "$device" 9600 aa5501:48 aa5503:11 \
  -- "$app/Tesmar" --lang zh_CN >"$scratch/runs" || fail "a probe run failed"

select_port "$silentPort"
"$bin/tesmar-windowwatch" wakeups --button "$button" --size "$size" --seconds "$seconds" \
  -- "$app/Tesmar" --lang zh_CN >"$scratch/wakeups" || fail "the silent module's run failed"

# Minimum, median and maximum of column c of the lines that start with what.
spread() {  # what ("" for any line), column, file
  awk -v w="$1" -v c="$2" 'w == "" || $1 == w { print $c }' "$3" | sort -n |
    awk '{a[NR]=$1} END {if (NR == 0) exit 1;
      printf "%.1f %.1f %.1f", a[1], (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2, a[NR]}'
}
show() {  # label, "min median max", unit
  printf '  %-44s %s\n' "$1" "$(echo "$2" | awk -v u="$3" '{printf "min %7s  median %7s  max %7s %s", $1, $2, $3, u}')"
}
verdict() {  # what, value, limit
  awk -v v="$2" -v l="$3" -v w="$1" 'BEGIN {printf "  %s: %.2f against %.2f: %s\n", w, v, l, (v <= l) ? "met" : "NOT MET"}'
}
median() { echo "$1" | awk '{print $2}'; }

echo "from 打开 to label 模块状态 drawn, $runs runs by turns with the floor (reply delay $delay ms, 9600 baud):"
probe="$(spread probe 2 "$scratch/runs")"
floor="$(spread floor 2 "$scratch/runs")"
show "the window: click to the label drawn" "$probe" ms
show "  its first drawing after the click" "$(spread probe 3 "$scratch/runs")" ms
show "the floor: tesmar-linefloor, start to exit" "$floor" ms
show "  the floor's own figure (its exchanges)" "$(spread floor 3 "$scratch/runs")" ms
drawn="$(awk '$1 == "probe" {print $4}' "$scratch/runs" | sort | uniq -c |
  awk '{printf "%s%s in %d runs", (NR > 1) ? ", " : "", $2, $1}')"
echo "  the first rectangle drawn on the label: $drawn (the label: $label)"
ratio="$(awk -v p="$(median "$probe")" -v f="$(median "$floor")" 'BEGIN {printf "%.3f", p / f}')"
verdict "ratio of the medians against 1.10" "$ratio" 1.10

echo "a silent module: context switches (voluntary + involuntary) each second from 打开, $seconds s:"
awk '$1 == "second" {
  printf "  second %2d: worker %2d (%d + %d), whole program %3d; rectangles drawn in the window: %d\n",
    $2, $3 + $4, $3, $4, $5, $6
}' "$scratch/wakeups"
worker="$(awk '$1 == "worker" {print $2}' "$scratch/wakeups")"
awk -v w="$worker" -v s="$seconds" '$1 == "thread" {
  printf "  thread %s (%s%s): %d + %d in %d s\n", $2, $3, ($2 == w) ? ", the worker" : "", $4, $5, s
}' "$scratch/wakeups"
awk '$1 == "second" {print $3 + $4}' "$scratch/wakeups" >"$scratch/worker"
echo "  $(spread "" 1 "$scratch/worker" | awk '{printf "the worker in a second: min %s, median %s, max %s", $1, $2, $3}')"
verdict "the worker's switches a second over $seconds s against 3" \
  "$(awk -v s="$seconds" '{t += $1} END {print t / s}' "$scratch/worker")" 3
