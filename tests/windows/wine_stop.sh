#!/bin/sh
# Ends the tests' Wine server (wineserver's path is the argument) and their virtual display.
"$1" -k 2>/dev/null || true
if [ -s "$WINEPREFIX.xvfb" ]; then
  kill "$(cat "$WINEPREFIX.xvfb")" 2>/dev/null || true
fi
rm -f "$WINEPREFIX.xvfb" "$WINEPREFIX.display"
