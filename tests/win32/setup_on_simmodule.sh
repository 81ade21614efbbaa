#!/bin/sh
# setup_on_simmodule.sh SIMMODULE WINE CPACK BUILD: the Windows packages under Wine. CPack makes
# the setup program and the portable .zip of the build; the setup installs silently (/S) into the
# tests' prefix, the installed tesmar-cli.exe reads a simulated module on Wine's COM7
# (../windows/com7.sh) from the user's %APPDATA%\tesmar\, which the first start fills, and the
# uninstaller (/S) takes the program away again and leaves the user's files.
set -eu
sim="$1"
wine="$2"
cpack="$3"
build="$4"
work="$(mktemp -d)"
chmod 700 "$work"
com7_dir="$(dirname "$0")/../windows"
. "$com7_dir/com7.sh"
trap 'com7_stop; rm -rf "$work"' EXIT

status=0
check() {  # what, command...: the command succeeds
  what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}

(cd "$build" && "$cpack" -G "NSIS;ZIP" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
setup="$(ls "$build"/packages/tesmar-*-win64-setup.exe)"
zip="$(ls "$build"/packages/tesmar-*-portable-win64.zip)"
echo "packages: $(basename "$setup") $(basename "$zip")"

# The portable archive: one folder with the programs, the starting files and the manual.
listing="$(cmake -E tar tf "$zip")"
# The manual comes with the packages when the build has one (from a Linux build).
manual=""
[ -e "$build/bin/help.pdf" ] && manual=help.pdf
for f in Tesmar.exe tesmar-cli.exe Type.ini ORV-T433.ini Company.ini $manual; do
  check "the archive holds $f" sh -c "printf '%s\n' \"\$1\" | grep -q '^tesmar-[^/]*-portable-win64/$f\$'" - "$listing"
done

installed="$WINEPREFIX/drive_c/Program Files/Tesmar"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tesmar"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tesmar'
maker_key='HKLM\Software\ORV Radio'
rm -rf "$installed"  # what a failed run may have left

"$wine" "$setup" /S
for f in Tesmar.exe tesmar-cli.exe Uninstall.exe share/tesmar/Type.ini share/tesmar/ORV-T433.ini \
         ${manual:+share/doc/tesmar/$manual}; do
  check "the setup installs $f" test -f "$installed/$f"
done
check "the Start menu has Tesmar" test -f "$menu/Tesmar.lnk"
check "the list of installed programs has Tesmar" sh -c "\"$wine\" reg query '$uninstall_key' /v DisplayName 2>/dev/null | grep -q Tesmar"
check "the setup keeps its folder under the maker's key" sh -c "\"$wine\" reg query '$maker_key\\Tesmar' >/dev/null 2>&1"
check "Tesmar.exe has its version resource" sh -c "grep -qa 'F.i.l.e.V.e.r.s.i.o.n' \"$installed/Tesmar.exe\""

# The installed program runs installed: its first start fills the user's folder with the
# starting files; then the installed tesmar-cli.exe reads them.
"$wine" "$installed/Tesmar.exe" >"$work/program.log" 2>&1 &
program=$!
user_files=""
for _ in $(seq 300); do
  user_files="$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/tesmar/Type.ini' | head -1)"
  [ -n "$user_files" ] && break
  sleep 0.2
done
user_files="$(dirname "${user_files:-/nowhere/Type.ini}")"
check "the first start fills the user's AppData/Roaming/tesmar" test -f "$user_files/ORV-T433.ini"
"$wine" taskkill /IM Tesmar.exe >/dev/null 2>&1 || true  # closes its window
for _ in $(seq 600); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
check "the installed window closes" sh -c "! kill -0 $program 2>/dev/null"
check "the first start records what it copied in AppData/Local/tesmar" \
  grep -q ' ORV-T433.ini$' "$user_files/../../Local/tesmar/starting-files"
kill "$program" 2>/dev/null || true

com7_start "$sim" "$installed/share/tesmar/ORV-T433.ini"
out="$("$wine" "$installed/tesmar-cli.exe" info --port COM7 2>&1)" || true
printf '%s\n' "$out" | sed 's/^/    /'
check "the installed tesmar-cli.exe reads the module on COM7" sh -c "printf '%s' \"\$1\" | grep -q 'COM7  SIM-MODULE  SN0000000001  ok'" - "$out"

# Silent uninstall: the uninstaller runs on from a copy of itself, so its end is waited for.
"$wine" "$installed/Uninstall.exe" /S
for _ in $(seq 300); do
  [ -e "$installed/Tesmar.exe" ] || [ -e "$installed/Uninstall.exe" ] || break
  sleep 0.2
done
for f in Tesmar.exe tesmar-cli.exe Uninstall.exe share/tesmar/Type.ini; do
  check "the uninstaller removes $f" test ! -e "$installed/$f"
done
check "the Start menu entry goes" test ! -e "$menu/Tesmar.lnk"
check "the entry in the list of installed programs goes" sh -c "! \"$wine\" reg query '$uninstall_key' >/dev/null 2>&1"
check "the maker's key goes with the program's, left empty" sh -c "! \"$wine\" reg query '$maker_key' >/dev/null 2>&1"
check "the user's AppData/Roaming/tesmar stays" test -f "$user_files/Type.ini"
rm -rf "$user_files"

[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
