#!/usr/bin/env bash
# Module link benchmark: the real main window on the offscreen platform against the simulated
# module (reply delay 50 ms). Prints the time from pressing "打开" to "找到模块" in fixed mode next
# to the floor that the line allows (tesmar-linefloor, in the same run), the time of a search that
# finds the module at 38400, and the longest stall of the user-interface thread's event loop
# during the probe, the search, a read and a write; each as min, median and max. Targets: the
# probe within 1.5 times the floor + 50 ms, the search within 6 s, no stall above 50 ms.
# Usage: tools/bench_link.sh [build-folder] [runs of the fixed mode]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-3}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tesmar-benchlink tesmar-simmodule tesmar-linefloor -j2 >/dev/null
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
  "$build/bin/tesmar-benchlink" --runs "$runs" 2> >(grep -v -i 'propagateSizeHints' >&2)
