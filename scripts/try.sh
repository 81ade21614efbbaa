#!/usr/bin/env bash
# Starts a simulated module and the program together, so that opening the simulated port finds a
# module. Extra arguments go to the simulated module (see tesmar-simmodule --help).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESMAR_TESTS=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)"
bin="$top/build/bin"
profile="$bin/ORV-T433.ini"
"$bin/tesmar-simmodule" "$@" "$profile" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
"$bin/Tesmar"
