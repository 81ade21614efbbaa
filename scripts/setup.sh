#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, if any is missing.
# Safe to run again: it installs nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libfontconfig-dev
  # the port lists follow plugging through udev's monitor (link/PortWatchLinux.cpp)
  libudev-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev
  fonts-wqy-microhei xdg-utils qt6-translations-l10n
  xvfb xauth
  # packages and the install check (scripts/package.sh, scripts/check_install.sh)
  file librsvg2-bin desktop-file-utils appstream lintian xdotool x11-utils
  # the benchmarks' X clients (tools/startwatch, tools/windowwatch); the CLI benchmark's CPU and
  # wake-ups (time)
  libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev time
  # the Windows build and its tests under Wine (GoogleTest's sources come with googletest above,
  # the virtual display with xvfb); makensis for the Windows setup program
  g++-mingw-w64-x86-64-posix wine wine64 nsis
  # the tests check tesmar-cli's JSON records against its published schema
  python3-jsonschema
  # the station's journal: in an SQLite file (link/JournalSqlite.cpp) or a PostgreSQL server
  # (link/JournalPostgres.cpp); the tests start a private server of their own. The Windows build
  # makes SQLite from Debian's source package with tclsh (cmake/SqliteAmalgamation.cmake).
  libsqlite3-dev libpq-dev postgresql tcl
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# Debian's source packages, for the Windows build's SQLite (apt-get source sqlite3): the
# system's own package sources, once more as source sources, in files of their own.
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  entries=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && entries+="$(sed 's/^Types:.*/Types: deb-src/' "$f")"$'\n\n'
  done
  if [ -n "$entries" ]; then
    printf '%s' "$entries" | $sudo tee /etc/apt/sources.list.d/tesmar-sources.sources >/dev/null
  fi
  if grep -qs '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/tesmar-sources.list >/dev/null
  fi
  $sudo apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
