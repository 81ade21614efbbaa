#!/bin/sh
# The tests' emulator: runs a Windows program under Wine in the tests' virtual display (started
# by wine_start.sh).
DISPLAY="$(cat "$WINEPREFIX.display" 2>/dev/null)"
export DISPLAY
exec wine "$@"
