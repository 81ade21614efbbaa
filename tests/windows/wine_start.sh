#!/bin/sh
# Starts the Wine server of the tests (wineserver's path is the argument), making the private
# prefix $WINEPREFIX first when it is missing.
#
# The server and Wine's own services (the device manager among them, which the first program to
# touch a device would otherwise start) are started here with every stream closed: started by a
# test, they would inherit its pipes, and CTest would wait for those to close, which a persistent
# server and its services never do.
set -eu
wineserver="$1"
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # status 2: one runs already
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
else
  wineboot </dev/null >/dev/null 2>&1
fi
