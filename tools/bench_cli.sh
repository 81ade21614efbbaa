#!/usr/bin/env bash
# tesmar-cli against simulated modules (reply delay 50 ms, 9600 baud), each figure next to the
# floor that the line allows, measured in the same run by tesmar-linefloor: a client that knows
# each reply's length and reads it the moment it is there (the reply delays plus the bytes' time
# on the line, and nothing else). Both are timed the same way, from outside, as processes: from
# the start of the process to its exit. Runs of the program and of the floor take turns; every
# figure prints its minimum, median and maximum. A run that fails fails the benchmark.
#  - info, for three answer shapes: the header echoed, no echo (the reply starts with the tag),
#    and a USB adapter (the bytes at the line's pace, passed on in bursts 16 ms apart);
#  - write of one setting that keeps the line (identity, settings, write, read back);
#  - a silent module: time, CPU and the process's wake-ups with fast collection and with
#    --full-waits;
#  - search of a module at 38400 Odd, the slowest combination a search can reach on a
#    pseudo-terminal (which carries no parity enable, so Even and None cannot be told apart);
#  - write on 255 modules at once, against the floor on 255 ports (tesmar-linefloor on all of
#    them at once), and one module beside them.
# Targets: info within 1.10 times the floor, the write within 1.15 times; the search within 6 s;
# 255 modules within 1.05 times the floor on 255 ports; a silent module's CPU no more with fast
# collection than with --full-waits.
# Usage: tools/bench_cli.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-5}"
delay=50
baud=9600
many=255
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tesmar-cli tesmar-simmodule tesmar-linefloor -j2 >/dev/null
bin="$build/bin"

runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
links="$runtime/tesmar-ports"
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

fixed="$runtime/B1.ini"
printf 'Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\nPowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n' >"$fixed"
search="$runtime/S1.ini"
sed 's/Search=0/Search=1/' "$fixed" >"$search"

sim() {  # name, profile, further options
  local name="$1" profile="$2"
  shift 2
  "$bin/tesmar-simmodule" --links-dir "$links" --name "$name" --delay "$delay" "$@" "$profile" \
    >/dev/null 2>&1 &
  sims+=($!)
}
await() {  # names
  for name in "$@"; do
    for _ in $(seq 1 1000); do [ -e "$links/$name" ] && break; sleep 0.01; done
    [ -e "$links/$name" ] || { echo "simulated module $name did not start" >&2; exit 1; }
  done
}

fail() { echo "bench_cli: $*" >&2; exit 1; }
ms_of() {  # the wall time of a command that must succeed, in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || fail "failed: $*"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
floor_of() {  # the floor client's run, timed as the program's are: process start to exit
  ms_of "$bin/tesmar-linefloor" "$@"
}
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
cli() { "$bin/tesmar-cli" "$@"; }
# A figure next to its baseline, each as min, median and max, and whether the figure's median is
# within factor times the baseline's median plus add ms. Takes the runs from the arrays named.
against() {  # label, figures' array, baseline's label, baseline's array, factor, add
  local -n runs_of="$2" base_of="$4"
  local p b
  p=$(printf '%s\n' "${runs_of[@]}" | spread)
  b=$(printf '%s\n' "${base_of[@]}" | spread)
  show "$1" "$p" ms
  show "$3" "$b" ms
  verdict "median against $5 x ${3#*: } + $6 ms" "$(median_of "$p")" \
    "$(awk -v b="$(median_of "$b")" -v f="$5" -v a="$6" 'BEGIN {print f * b + a}')"
}

# ---- info and write, for each shape of the answers -----------------------------------------
identify=aa5501:48
sim echo "$fixed"
sim noecho "$fixed" --no-echo
sim usb "$fixed" --line-time --burst 16
await echo noecho usb
declare -A settingsBytes=([echo]=11 [noecho]=9 [usb]=11)
echo "info, $runs runs each (reply delay $delay ms, $baud baud):"
for shape in echo noecho usb; do
  port="$links/$shape"
  device="$(readlink -f "$port")"
  readBack="aa5503:${settingsBytes[$shape]}"
  program=() floor=()
  for _ in $(seq 1 "$runs"); do
    floor+=("$(floor_of "$device" "$baud" "$identify" "$readBack")")
    program+=("$(ms_of cli info --profile "$fixed" --port "$port")")
  done
  against "$shape: tesmar-cli info" program "$shape: the floor" floor 1.10 0
done

echo "write of the channel, which keeps the line, $runs runs:"
port="$links/echo"
device="$(readlink -f "$port")"
program=() floor=()
for r in $(seq 1 "$runs"); do
  # The module holds 9600 None, address 0, 9600, +500 kHz, channel c, power 7.
  c=$(( r % 2 + 1 ))
  program+=("$(ms_of cli write --profile "$fixed" --port "$port" --set "channel=$c")")
  c=$(( (r + 1) % 2 + 1 ))
  floor+=("$(floor_of "$device" "$baud" "$identify" aa5503:11 "aa5502030000030001f40${c}07:11" aa5503:11)")
done
against "tesmar-cli write" program "the floor" floor 1.15 0

# ---- a silent module ----------------------------------------------------------------------
# A module at 19200 hears nothing of a line at 9600.
sim silent "$fixed" --rate 19200
await silent
# User + system CPU in ms and the wake-ups (voluntary context switches) of a command, whatever
# its status: "cpu wakeups".
cpu_of() {
  /usr/bin/time -f '%U %S %w' "$@" 2>&1 >/dev/null | tail -n 1 |
    awk '{printf "%.0f %d\n", ($1 + $2) * 1000, $3}'
}
echo "a silent module, $runs runs (each ends with 'no reply'):"
fastCpu=() fullCpu=() fastMs=() fullMs=() fastWakes=() fullWakes=()
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  read -r cpu wakes < <(cpu_of "$bin/tesmar-cli" info --profile "$fixed" --port "$links/silent")
  fastMs+=($(( ($(date +%s%N) - start) / 1000000 )))
  fastCpu+=("$cpu")
  fastWakes+=("$(awk -v w="$wakes" -v ms="${fastMs[-1]}" 'BEGIN {printf "%.1f", w * 1000 / ms}')")
  start=$(date +%s%N)
  read -r cpu wakes < <(cpu_of "$bin/tesmar-cli" info --profile "$fixed" --port "$links/silent" --full-waits)
  fullMs+=($(( ($(date +%s%N) - start) / 1000000 )))
  fullCpu+=("$cpu")
  fullWakes+=("$(awk -v w="$wakes" -v ms="${fullMs[-1]}" 'BEGIN {printf "%.1f", w * 1000 / ms}')")
done
show "fast collection: time" "$(printf '%s\n' "${fastMs[@]}" | spread)" ms
show "--full-waits: time" "$(printf '%s\n' "${fullMs[@]}" | spread)" ms
fc=$(printf '%s\n' "${fastCpu[@]}" | spread)
uc=$(printf '%s\n' "${fullCpu[@]}" | spread)
show "fast collection: CPU" "$fc" ms
show "--full-waits: CPU" "$uc" ms
show "fast collection: wake-ups" "$(printf '%s\n' "${fastWakes[@]}" | spread)" "a second"
show "--full-waits: wake-ups" "$(printf '%s\n' "${fullWakes[@]}" | spread)" "a second"
verdict "CPU median, fast against --full-waits + 2 ms" "$(median_of "$fc")" "$(( $(median_of "$uc" | cut -d. -f1) + 2 ))"

# ---- search ---------------------------------------------------------------------------------
sim slowest "$search" --rate 38400 --parity Odd
await slowest
echo "search of a module at 38400 Odd, the last combination, $runs runs:"
times=()
for _ in $(seq 1 "$runs"); do times+=("$(ms_of cli search --profile "$search" --port "$links/slowest")"); done
s=$(printf '%s\n' "${times[@]}" | spread)
show "tesmar-cli search" "$s" ms
verdict "median against 6000 ms" "$(median_of "$s")" 6000

# ---- many modules at once -------------------------------------------------------------------
for i in $(seq 1 "$many"); do sim "m$i" "$fixed"; done
await $(for i in $(seq 1 "$many"); do echo "m$i"; done)
all=()
devices=()
for i in $(seq 1 "$many"); do
  all+=(--port "$links/m$i")
  devices+=("$(readlink -f "$links/m$i")")
done
devices="$(IFS=,; echo "${devices[*]}")"
echo "write on 1 and on $many modules at once, $runs runs:"
one=() every=() floorEvery=()
for r in $(seq 1 "$runs"); do
  # The modules hold channel 0 (1 or 2 on m1) and address r - 1: the floor writes the next
  # address, as the program does, and reads back.
  one+=("$(ms_of cli write --profile "$fixed" --port "$links/m1" --set "channel=$(( r % 2 + 1 ))")")
  every+=("$(ms_of cli write --profile "$fixed" "${all[@]}" --set "address=$r")")
  floorEvery+=("$(floor_of "$devices" "$baud" "$identify" aa5503:11 \
                  "aa550203000${r}0301f40007:11" aa5503:11)")
done
# On one machine the modules of a many-port run share its processors with the program: the floor
# on as many ports, a client that does nothing but the exchanges, is what the program is held to.
against "$many modules" every "the floor on $many ports" floorEvery 1.05 0
show "1 module, for comparison" "$(printf '%s\n' "${one[@]}" | spread)" ms
