#!/usr/bin/env bash
# Builds the two packages of the program:
#   - a Debian package (installed layout; its dependencies computed from the programs),
#   - a portable .tar.gz: one folder that runs in portable mode after unpacking.
# Usage: scripts/package.sh [build-folder]
# Without a build folder it makes an optimised, hardened build in build-package/; a given folder
# must have been configured already (the test command passes its own). The packages land in
# <build-folder>/packages/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
build="${1:-$top/build-package}"
if [ $# -eq 0 ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMAR_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -rf "$build/packages"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! (cd "$build" && cpack -G "DEB;TGZ") >"$log" 2>&1; then
  cat "$log"
  echo "package.sh: cpack failed" >&2
  exit 1
fi
ls -1 "$build"/packages/*.deb "$build"/packages/*.tar.gz
