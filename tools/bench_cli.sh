#!/usr/bin/env bash
# tesmar-cli benchmark against simulated modules (each its own tesmar-simmodule, reply delay
# 50 ms, 9600 baud). Prints medians over several runs of whole program runs:
#  - info on one module, without and with --fast, next to the sum of the protocol's waits and to
#    the module's reply delays plus the bytes' time on the line (counted from a trace);
#  - write on 1, 4 and 16 modules at once, with and without --fast, and the ratio to one module.
# Targets: --fast info within 1.5 times the reply delays plus the bytes' time; 16 modules within
# 1.25 times the time of one.
# Usage: tools/bench_cli.sh [build-folder] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-5}"
delay=50
baud=9600
"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tesmar-cli tesmar-simmodule -j2 >/dev/null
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

profile="$runtime/B1.ini"
printf 'Search=0\r\nHead=170 85\r\nType=1\r\nWrite=2\r\nRead=3\r\nFreqStart=433\r\nPowerStart=-1\r\nPowerStep=3\r\nPowerEnd=20\r\n' >"$profile"
for i in $(seq 1 16); do
  "$bin/tesmar-simmodule" --links-dir "$links" --name "m$i" --delay "$delay" "$profile" >/dev/null 2>&1 &
  sims+=($!)
done
for i in $(seq 1 16); do
  for _ in $(seq 1 500); do [ -e "$links/m$i" ] && break; sleep 0.01; done
  [ -e "$links/m$i" ] || { echo "simulated module m$i did not start" >&2; exit 1; }
done

cli() { "$bin/tesmar-cli" --profile "$profile" "$@"; }
ms_of() {  # the wall time of a command in milliseconds; its output is dropped
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ports() { for i in $(seq 1 "$1"); do printf -- '--port\n%s\n' "$links/m$i"; done; }

# info: identity (1000 ms) and settings (700 ms) are the protocol's waits.
waits=1700
info_slow=$(for _ in $(seq 1 "$runs"); do ms_of cli info --port "$links/m1"; done | median)
info_fast=$(for _ in $(seq 1 "$runs"); do ms_of cli info --port "$links/m1" --fast; done | median)
trace="$runtime/trace"
cli info --port "$links/m1" --fast --trace "$trace" >/dev/null
bytes=$(grep -E '  [<>] ' "$trace" | awk '{n += NF - 5} END {print n}')
line_ms=$(awk -v b="$bytes" -v r="$baud" 'BEGIN {printf "%.1f", b * 10 * 1000 / r}')
floor=$(awk -v d="$delay" -v l="$line_ms" 'BEGIN {printf "%.1f", 2 * d + l}')
echo "info, median of $runs runs (reply delay $delay ms, $baud baud):"
echo "  without --fast        ${info_slow} ms   (protocol's waits: ${waits} ms)"
echo "  with --fast           ${info_fast} ms   (2 reply delays + ${bytes} bytes on the line: ${floor} ms;" \
     "ratio $(awk -v a="$info_fast" -v f="$floor" 'BEGIN {printf "%.2f", a / f}'), target <= 1.5)"

echo "write channel and address, median of $runs runs:"
for mode in "" "--fast"; do
  one=""
  for n in 1 4 16; do
    mapfile -t args < <(ports "$n")
    t=$(for r in $(seq 1 "$runs"); do
          ms_of cli write "${args[@]}" $mode --set "channel=$((r % 2 + 1))" --set "address=$r"
        done | median)
    [ -z "$one" ] && one=$t
    printf '  %-8s %2d module(s)  %6s ms   ratio to one %s\n' "${mode:-normal}" "$n" "$t" \
      "$(awk -v a="$t" -v b="$one" 'BEGIN {printf "%.2f", a / b}')"
  done
done
echo "  target: 16 modules within 1.25 times one"
