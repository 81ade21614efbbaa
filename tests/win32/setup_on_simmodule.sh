#!/bin/sh
# setup_on_simmodule.sh SIMMODULE WINE CPACK BUILD: the Windows packages under Wine. CPack makes
# the setup program and the portable .zip of the build; the setup installs silently (/S) into the
# tests' prefix (its window, started without /S, speaks Chinese under a Chinese locale and English
# under another) and puts its folder on the user's PATH (HKCU\Environment, after the entries that
# were there), so that a new command prompt runs tesmar-cli; the installed tesmar-cli.exe reads a
# simulated module on Wine's COM7 (../windows/com7.sh) from the user's %APPDATA%\tesmar\, which
# the first start fills, and the uninstaller (/S) takes the program away again, takes its folder
# off the PATH with the other entries left as they were, and leaves the user's files. Installed
# and uninstalled once more on a PATH that was not there, the value goes again.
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
  if "$@"; then printf 'ok: %s\n' "$what"; else printf 'FAILED: %s\n' "$what"; status=1; fi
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

# The setup's language follows the system's: started (without /S) under a Chinese and an English
# locale, its window's title, as the virtual display shows it, is Chinese or English. It is ended
# on its first page.
display="$(cat "$WINEPREFIX.display")"
for shown in "zh_CN.UTF-8:Tesmar 安装" "en_US.UTF-8:Tesmar Setup"; do
  locale="${shown%%:*}"
  title="${shown#*:}"
  LC_ALL="$locale" LANG="$locale" "$wine" "$setup" >/dev/null 2>&1 &
  setup_pid=$!
  titled=""
  for _ in $(seq 300); do
    if DISPLAY="$display" LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -q "\"$title\": (\"$(basename "$setup")\""; then
      titled=yes
      break
    fi
    sleep 0.2
  done
  check "the setup's window reads \"$title\" under $locale" test -n "$titled"
  "$wine" taskkill /F /IM "$(basename "$setup")" >/dev/null 2>&1 || true
  kill "$setup_pid" 2>/dev/null || true
  wait "$setup_pid" 2>/dev/null || true
done

installed="$WINEPREFIX/drive_c/Program Files/Tesmar"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tesmar"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tesmar'
maker_key='HKLM\Software\ORV Radio'
rm -rf "$installed"  # what a failed run may have left

# The user's PATH (HKCU\Environment): a value of two entries, one with a variable, for the setup
# to add to and the uninstaller to give back.
env_key='HKCU\Environment'
user_path() {  # the value, or nothing when it is missing
  "$wine" reg query "$env_key" /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path  *REG_[A-Z_]*  *//p'
}
path_before="$(user_path)"
restore_path() {
  if [ -n "$path_before" ]; then
    "$wine" reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$path_before" /f >/dev/null 2>&1
  else
    "$wine" reg delete "$env_key" /v Path /f >/dev/null 2>&1 || true
  fi
}
trap 'restore_path; com7_stop; rm -rf "$work"' EXIT
seeded='C:\tesmar-test\one;%SystemRoot%\tesmar test two'
"$wine" reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$seeded" /f >/dev/null
folder='C:\Program Files\Tesmar'
# The uninstaller runs on from a copy of itself: its end, when it has deleted itself (its last
# step), is waited for.
uninstall() {
  "$wine" "$installed/Uninstall.exe" /S
  for _ in $(seq 300); do
    [ -e "$installed/Uninstall.exe" ] || break
    sleep 0.2
  done
}

"$wine" "$setup" /S
path_installed="$(user_path)"
printf "    the user's Path: %s\n" "$path_installed"
check "the setup puts its folder on the user's PATH after the entries there" \
  test "$path_installed" = "$seeded;$folder"
# A command prompt started now takes its PATH from the registry, as one from the Start menu does.
cli_found="$("$wine" cmd /c 'tesmar-cli --version' 2>&1 | tr -d '\r')" || true
check "cmd /c tesmar-cli runs the installed tesmar-cli ($cli_found)" \
  sh -c "printf '%s' \"\$1\" | grep -q '^tesmar-cli '" - "$cli_found"
check "the Start menu has a command prompt with tesmar-cli" test -f "$menu/Tesmar command prompt.lnk"
check "the Start menu has the uninstaller" test -f "$menu/Uninstall Tesmar.lnk"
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

uninstall
for f in Tesmar.exe tesmar-cli.exe Uninstall.exe share/tesmar/Type.ini; do
  check "the uninstaller removes $f" test ! -e "$installed/$f"
done
check "the Start menu entry goes" test ! -e "$menu/Tesmar.lnk"
check "the entry in the list of installed programs goes" sh -c "! \"$wine\" reg query '$uninstall_key' >/dev/null 2>&1"
check "the maker's key goes with the program's, left empty" sh -c "! \"$wine\" reg query '$maker_key' >/dev/null 2>&1"
check "the user's AppData/Roaming/tesmar stays" test -f "$user_files/Type.ini"
rm -rf "$user_files"
path_after="$(user_path)"
check "the uninstaller takes its folder off the PATH and leaves the other entries ($path_after)" \
  test "$path_after" = "$seeded"
check "the Start menu's folder goes" test ! -e "$menu"

# Without a PATH of the user's, the setup makes one of its folder alone, and the uninstaller
# takes the value away again.
"$wine" reg delete "$env_key" /v Path /f >/dev/null
"$wine" "$setup" /S
check "a PATH that was not there holds the folder alone" test "$(user_path)" = "$folder"
uninstall
check "that PATH goes with the program" sh -c "! \"$wine\" reg query '$env_key' /v Path >/dev/null 2>&1"

[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
