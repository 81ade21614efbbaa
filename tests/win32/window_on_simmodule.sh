#!/bin/sh
# window_on_simmodule.sh SIMMODULE WINE TESMAR DRIVER ARTIFACTS VERSION: Tesmar.exe under Wine,
# in the tests' virtual display, against a simulated module on Wine's COM7 (../windows/com7.sh), driven
# by window_driver.exe as a user would drive it. The program runs from a portable copy of its
# folder. The module's log must show the frames of the write; the screenshot of the window is kept
# in ARTIFACTS. `Tesmar.exe --version` must show VERSION in a message box.
set -eu
sim="$1"
wine="$2"
tesmar="$3"
driver="$4"
artifacts="$5"
version_text="Tesmar $6"
work="$(mktemp -d)"
chmod 700 "$work"
com7_dir="$(dirname "$0")/../windows"
. "$com7_dir/com7.sh"
program=""
# PDF documents open with a recorder of the documents that it is given, instead of the browser
# that Wine would start (xdg-open).
pdf_class='HKLM\Software\Classes\.pdf'
recorder='HKLM\Software\Classes\TesmarTestDocument\shell\open\command'
opened='C:\users\Public\tesmar-opened.txt'
pdf_before=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$pdf_before" ] && "$wine" reg add "$pdf_class" /ve /d "$pdf_before" /f >/dev/null 2>&1
  "$wine" reg delete 'HKLM\Software\Classes\TesmarTestDocument' /f >/dev/null 2>&1 || true
  com7_stop
  rm -rf "$work"
}
trap cleanup EXIT

bin="$(dirname "$tesmar")"
mkdir "$work/Tesmar"
cp "$tesmar" "$bin"/*.ini "$work/Tesmar/"
[ -e "$bin/help.pdf" ] && cp "$bin/help.pdf" "$work/Tesmar/"
com7_start "$sim" "$work/Tesmar/ORV-T433.ini"
pdf_before="$("$wine" reg query "$pdf_class" /ve 2>/dev/null | awk '/REG_SZ/ {print $NF}' | tr -d '\r')"
"$wine" reg add "$pdf_class" /ve /d TesmarTestDocument /f >/dev/null
"$wine" reg add "$recorder" /ve /d "cmd /c echo %1>$opened" /f >/dev/null
opened_file="$WINEPREFIX/drive_c/users/Public/tesmar-opened.txt"
rm -f "$opened_file"

"$wine" "$work/Tesmar/Tesmar.exe" >"$work/program.log" 2>&1 &
program=$!
mkdir -p "$artifacts"
status=0
"$wine" "$driver" "Z:$work/Tesmar" "Z:$artifacts/window.bmp" || status=$?

# The program ends with its window.
com7_program_ended

# The one option: the version, in a message box.
"$wine" "$work/Tesmar/Tesmar.exe" --version >/dev/null 2>&1 &
version=$!
"$wine" "$driver" --box Tesmar "$version_text" || status=1
wait "$version" || status=1

# The frames on the line: the write request (header AA 55, write code 02, eight setting bytes
# with channel 12 in the seventh) and the module's answer.
if grep -Eq '^<- AA 55 02( [0-9A-F]{2}){6} 0C [0-9A-F]{2}$' "$com7_log"; then
  echo "ok: the module's log shows the write of channel 12"
  grep -E '^<- AA 55 02' "$com7_log" | head -1 | sed 's/^/    /'
else
  echo "FAILED: the module's log shows no write of channel 12"
  cat "$com7_log"
  status=1
fi
# The help command's document, as the recorder got it.
if grep -q 'help.pdf' "$opened_file" 2>/dev/null; then
  printf 'ok: the shell opened %s\n' "$(tr -d '\r' <"$opened_file")"
else
  echo "FAILED: the shell was not asked to open help.pdf"
  status=1
fi
[ -s "$artifacts/window.bmp" ] && echo "screenshot: $artifacts/window.bmp"
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
