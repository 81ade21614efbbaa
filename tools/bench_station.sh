#!/usr/bin/env bash
# tesmar-cli station at the floor: a unit put into a jig, to its verified record. A simulated
# module (reply delay 50 ms, 9600 baud) in a jig is swapped for the next unit (SIGUSR2): it falls
# silent for the swap gap and the next unit is in. The figure is the time from the moment the
# unit is in (the swap's signal plus the gap) to the moment its record is on the station's
# standard output (the journal's row stored first). The floor is measured in the same run, timed
# the same way from outside, as a process from its start to its exit: tesmar-linefloor, a client
# that knows each reply's length and reads it the moment it is there, doing the exchanges that
# the station does for a unit (identify, settings, the write, the read back, identify again) on
# a second simulated module. Units and floor runs take turns; each figure prints its minimum,
# median and maximum. Also the waiting port's wake-ups a second, with no unit in the jig.
# Targets: unit in to record within 1.5 times the floor (median); a waiting port at no more than
# 10 wake-ups a second.
# Usage: [BENCH_PREBUILT=1] tools/bench_station.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-11}"
delay=50
baud=9600
gap=2000  # the swap gap: longer than the station takes to see a unit gone (1 s)
# BENCH_PREBUILT=1: the programs in the build folder as they are (no setup, no build).
if [ -z "${BENCH_PREBUILT:-}" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target tesmar-cli tesmar-simmodule tesmar-linefloor -j2 >/dev/null
fi
bin="$build/bin"

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
links="$runtime/tesmar-ports"
sims=()
station=""
cleanup() {
  [ -n "$station" ] && kill -INT "$station" 2>/dev/null || true
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

fixed="$runtime/B1.ini"
printf 'Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\nPowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n' >"$fixed"

fail() { echo "bench_station: $*" >&2; exit 1; }
sim() {  # name, further options
  local name="$1"
  shift
  "$bin/tesmar-simmodule" --links-dir "$links" --name "$name" --delay "$delay" "$@" "$fixed" \
    >/dev/null 2>&1 &
  sims+=($!)
  for _ in $(seq 1 1000); do [ -e "$links/$name" ] && return; sleep 0.01; done
  fail "simulated module $name did not start"
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
spread() {  # min, median and max of numbers on standard input
  sort -n | awk '{a[NR]=$1} END {if (NR == 0) exit 1;
    m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%g %g %g", a[1], m, a[NR]}'
}
median_of() { echo "$1" | awk '{print $2}'; }
show() {  # label, "min median max", unit
  printf '  %-34s %s\n' "$1" "$(echo "$2" | awk -v u="$3" '{printf "min %6s  median %6s  max %6s %s", $1, $2, $3, u}')"
}
verdict() {  # what, value, limit
  awk -v v="$2" -v l="$3" -v w="$1" 'BEGIN {printf "  %s: %.0f against %.0f: %s\n", w, v, l, (v <= l) ? "met" : "NOT MET"}'
}

sim jig --swap-gap "$gap"
sim floor
floorDevice="$(readlink -f "$links/floor")"

# The wake-ups of a port that waits, with no unit (a jig whose module listens at another rate):
# the voluntary context switches of all the station's threads over 5 s, once it has started.
sim empty --rate 19200
switches_of() {  # pid
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'
}
wakes_of_waiting() {
  "$bin/tesmar-cli" station --profile "$fixed" --journal "$runtime/waiting.sqlite" \
    -p "$links/empty" -s channel=5 >/dev/null 2>&1 &
  local pid=$! before after
  sleep 1
  before=$(switches_of "$pid")
  sleep 5
  after=$(switches_of "$pid")
  kill -INT "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$before" -v b="$after" 'BEGIN {printf "%.1f\n", (b - a) / 5}'
}

coproc ST { exec "$bin/tesmar-cli" station -j --profile "$fixed" --journal "$runtime/journal.sqlite" \
  --station bench -p "$links/jig" -s channel=5 2>/dev/null; }
station=$ST_PID
# The first unit is in from the start: its record says the station is ready.
read -r -t 30 _ <&"${ST[0]}" || fail "no record for the first unit"

echo "a unit put into the jig to its record, $runs runs (reply delay $delay ms, $baud baud):"
program=() floor=()
for r in $(seq 1 "$runs"); do
  sent=$(now_ms)
  kill -USR2 "${sims[0]}"
  read -r -t 30 record <&"${ST[0]}" || fail "no record after swap $r"
  got=$(now_ms)
  case "$record" in *'"result":"programmed"'*) ;; *) fail "not programmed: $record" ;; esac
  program+=($(( got - sent - gap )))
  c=$(( r % 2 + 1 ))
  start=$(now_ms)
  "$bin/tesmar-linefloor" "$floorDevice" "$baud" aa5501:48 aa5503:11 \
    "aa55020300000301f40${c}07:11" aa5503:11 aa5501:48 >/dev/null 2>&1 || fail "the floor failed"
  floor+=($(( $(now_ms) - start )))
done
p=$(printf '%s\n' "${program[@]}" | spread)
f=$(printf '%s\n' "${floor[@]}" | spread)
show "unit in to record" "$p" ms
show "the floor of its exchanges" "$f" ms
verdict "median against 1.5 x the floor" "$(median_of "$p")" \
  "$(awk -v b="$(median_of "$f")" 'BEGIN {print 1.5 * b}')"
kill -INT "$station" 2>/dev/null || true
wait "$station" 2>/dev/null || true
station=""

echo "a port that waits, 3 runs of 5 s:"
w=$( (for _ in 1 2 3; do wakes_of_waiting; done) | spread)
show "wake-ups" "$w" "a second"
verdict "median wake-ups a second against 10" "$(median_of "$w")" 10
