#!/bin/sh
# Starts the Wine server of the tests (wineserver's path is the argument), making the private
# prefix $WINEPREFIX first when it is missing.
#
# The server is started on its own with every stream closed: a server that wine starts inherits
# the caller's pipes, and CTest waits for them to close, which a persistent server never does.
set -eu
wineserver="$1"
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # status 2: one runs already
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
fi
