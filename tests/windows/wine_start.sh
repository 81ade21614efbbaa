#!/bin/sh
# Starts what the Windows tests run in (wineserver's path is the argument): a virtual display
# (Xvfb) for the windows, when none runs for this prefix; the Wine server of the tests, making
# the private prefix $WINEPREFIX first when it is missing. The display's name is kept in
# $WINEPREFIX.display for wine_run.sh.
#
# The server and Wine's own services (the device manager among them, which the first program to
# touch a device would otherwise start) are started here with every stream closed: started by a
# test, they would inherit its pipes, and CTest would wait for those to close, which a persistent
# server and its services never do. So is the display.
set -eu
wineserver="$1"
display_file="$WINEPREFIX.display"
xvfb_pid="$WINEPREFIX.xvfb"

if [ ! -s "$display_file" ] || ! kill -0 "$(cat "$xvfb_pid" 2>/dev/null)" 2>/dev/null; then
  rm -f "$display_file"
  # -displayfd: the server takes a free display number and writes it to the file.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file.new" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$xvfb_pid"
  for _ in $(seq 600); do
    [ -s "$display_file.new" ] && break
    sleep 0.1
  done
  [ -s "$display_file.new" ] || { echo "the virtual display did not start"; exit 1; }
  echo ":$(cat "$display_file.new")" >"$display_file"
  rm -f "$display_file.new"
fi
DISPLAY="$(cat "$display_file")"
export DISPLAY

mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true  # status 2: one runs already
if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
else
  wineboot </dev/null >/dev/null 2>&1
fi

# The tests' settings of the prefix. The dialogs' font, "宋体" (SimSun), is not on this machine:
# an installed Chinese font takes its place, or the windows' Chinese draws as boxes. The windows
# are not left to a window manager, since the virtual display has none: Wine would wait for one
# each time a window goes. regedit reads the file as UTF-16.
if [ ! -e "$WINEPREFIX/.tesmar-settings" ]; then
  reg="$WINEPREFIX/tesmar-settings.reg"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"宋体"="WenQuanYi Micro Hei"' '"SimSun"="WenQuanYi Micro Hei"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' |
    iconv -f UTF-8 -t UTF-16 >"$reg"
  wine regedit /S "$reg" </dev/null >/dev/null 2>&1
  rm -f "$reg"
  touch "$WINEPREFIX/.tesmar-settings"
fi
