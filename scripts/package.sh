#!/usr/bin/env bash
# Builds the packages of the program:
#   Linux:   a Debian package (installed layout; its dependencies computed from the programs) and
#            a portable .tar.gz: one folder that runs in portable mode after unpacking;
#   Windows: tesmar-<version>-win64-setup.exe (NSIS: Program Files\Tesmar, Start menu,
#            uninstaller) and a portable .zip, cross-built with MinGW-w64.
# Usage: scripts/package.sh [build-folder [windows-build-folder]]
# Without a build folder it makes optimised builds in build-package/ (hardened) and
# build-package-windows/; given folders must have been configured already (the test command
# passes its Linux one, and then only the Linux packages are made). The packages land in
# <build-folder>/packages/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
build="${1:-$top/build-package}"
windows="${2:-}"
if [ $# -eq 0 ]; then
  windows="$top/build-package-windows"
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

[ -n "$windows" ] || exit 0
if [ $# -eq 0 ]; then
  # The manual is the Linux build's (it is laid out by a Qt program).
  cmake -S "$top" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMAR_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DTESMAR_HELP_PDF="$build/bin/help.pdf" >/dev/null
fi
cmake --build "$windows" -j"$(nproc)" >/dev/null
rm -rf "$windows/packages"
if ! (cd "$windows" && cpack -G "NSIS;ZIP") >"$log" 2>&1; then
  cat "$log"
  echo "package.sh: cpack failed for Windows" >&2
  exit 1
fi
ls -1 "$windows"/packages/*-setup.exe "$windows"/packages/*.zip
