#!/usr/bin/env bash
# The install check. Builds both packages, then:
#   1. validates the installed desktop entry and AppStream data;
#   2. runs lintian on the Debian package (errors fail the check; warnings are shown);
#   3. unpacks the Debian package into a scratch folder, makes it read-only, and starts the
#      packaged program there as an ordinary user with a home folder of its own, in a private
#      virtual display: it must create ~/.config/tesmar/ with the starting files (and record them
#      in ~/.local/state/tesmar/), save into it, and restore what it saved at the next start;
#   4. starts the packaged simulated module there and drives it with the packaged tesmar-cli:
#      the module's port is listed, read, written and read back;
#   5. unpacks the portable archive and checks that the program saves beside itself there and
#      that the simulated module came with it.
# Usage: scripts/check_install.sh [build-folder]   (see scripts/package.sh)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/package.sh" "$@" >/dev/null
build="${1:-$top/build-package}"
deb="$(ls "$build"/packages/*.deb)"
tgz="$(ls "$build"/packages/*.tar.gz)"
title='ORV-Tesmar'

scratch="$(mktemp -d)"
xvfb=""
program=""
sim=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"
fail() {
  echo "check_install: FAILED: $*" >&2
  for log in program xvfb simmodule; do
    if [ -s "$scratch/$log.log" ]; then echo "-- $log said:" >&2; cat "$scratch/$log.log" >&2; fi
  done
  exit 1
}

# Polls a condition until it holds or the deadline passes.
wait_for() {  # seconds, what, command...
  local deadline=$((SECONDS + $1)) what="$2"
  shift 2
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && fail "$what"
    sleep 0.1
  done
}

echo "== install check: desktop entry and AppStream data"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entry"
out="$(appstreamcli validate-tree --no-net "$root" 2>&1 || true)"
echo "$out"
grep -q '^ *E:' <<<"$out" && fail "AppStream data"

echo "== install check: the package's relations"
# The completion installed for tesmar-cli works only with bash-completion: the package suggests it.
dpkg-deb -f "$deb" Suggests | grep -qw bash-completion || fail "the package does not suggest bash-completion"
test -f "$root/usr/share/bash-completion/completions/tesmar-cli" || fail "no bash completion in the package"

echo "== install check: lintian"
status=0
out="$(lintian --fail-on error "$deb" 2>&1)" || status=$?
grep -v 'root privileges' <<<"$out" || true
[ "$status" -eq 0 ] || fail "lintian found errors"

echo "== install check: the packaged program as an ordinary user"
for tool in Xvfb xdotool xprop setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
# Root runs the program as the unprivileged user nobody, made first on a system that lacks it
# (a system account without a home or a login shell, as distributions have it).
user=nobody
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin "$user" || fail "the user $user cannot be made"
    echo "made the user $user to run the program as"
  fi
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
fi
# A folder of the ordinary user's own.
user_dir() {
  mkdir -p "$1"
  [ ${#as_user[@]} -gt 0 ] && chown "$user" "$1"
  chmod 700 "$1"
}
chmod -R a-w "$root"

exec 5>"$scratch/display"
Xvfb -displayfd 5 -nolisten tcp -ac -screen 0 1280x1024x24 >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
exec 5>&-
wait_for 30 "the virtual display starts" test -s "$scratch/display"
export DISPLAY=":$(head -n 1 "$scratch/display")"
wait_for 30 "the virtual display $DISPLAY answers" xprop -root -len 0 _NET_SUPPORTED

window=""
find_window() { window="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)"; [ -n "$window" ]; }
start() {  # executable, home folder
  user_dir "$2/run"
  "${as_user[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$2" XDG_RUNTIME_DIR="$2/run" \
    DISPLAY="$DISPLAY" "$1" >"$scratch/program.log" 2>&1 &
  program=$!
  wait_for 60 "the window of $1 appears (a start-up message box stops it?)" find_window
  xdotool windowfocus --sync "$window"
}
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
}
save() { xdotool key --clearmodifiers alt+f s; }
inode() { stat -c %i "$1" 2>/dev/null || echo none; }
holds() { grep -q "$2" "$1" 2>/dev/null; }

home="$scratch/home"
user_dir "$home"
files="$home/.config/tesmar"

# First start: the starting files are copied; data bits 7 (two fields on from the port list,
# one entry up from 8) is saved.
start "$root/usr/bin/Tesmar" "$home"
for f in "$root"/usr/share/tesmar/*; do
  cmp -s "$f" "$files/$(basename "$f")" || fail "starting file $(basename "$f") not copied"
  holds "$home/.local/state/tesmar/starting-files" " $(basename "$f")\$" ||
    fail "starting file $(basename "$f") not recorded in $home/.local/state/tesmar/"
done
hints="$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')"
functions=$(( $(cut -d, -f2 <<<"$hints") ))
[ $((functions & 0x10)) -eq 0 ] || fail "the window offers a maximise button ($hints)"
xdotool key Tab Tab Up
save
wait_for 30 "Save writes Tesmar.ini into $files" holds "$files/Tesmar.ini" "SerialPortData=7"
stop

# Second start: the saved value is restored; saving again without a change keeps it.
before="$(inode "$files/Tesmar.ini")"
start "$root/usr/bin/Tesmar" "$home"
save
wait_for 30 "the second save replaces Tesmar.ini" test "$(inode "$files/Tesmar.ini")" != "$before"
holds "$files/Tesmar.ini" "SerialPortData=7" || fail "the second start did not restore the saved setting"
stop
echo "installed: starts, creates $files with the starting files, saves, restores"

echo "== install check: the packaged simulated module and tesmar-cli, without hardware"
for page in Tesmar tesmar-cli tesmar-simmodule; do
  [ -s "$root/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
done
as_home=("${as_user[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home"
         XDG_RUNTIME_DIR="$home/run")
cli() { "${as_home[@]}" "$root/usr/bin/tesmar-cli" "$@"; }
"${as_home[@]}" "$root/usr/bin/tesmar-simmodule" --name packaged \
  "$root/usr/share/tesmar/ORV-T433.ini" >"$scratch/simmodule.log" 2>&1 &
sim=$!
wait_for 30 "the simulated module publishes its port" test -L "$home/run/tesmar-ports/packaged"
ports="$(cli ports)" || fail "tesmar-cli ports"
port="$(awk '$2 ~ /tesmar-ports\/packaged$/ { print $1 }' <<<"$ports")"
[ -n "$port" ] || fail "tesmar-cli does not list the simulated module: $ports"
cli write --fast --port "$port" --set channel=12 || fail "tesmar-cli write on $port"
info="$(cli info --fast --port "$port")" || fail "tesmar-cli info on $port"
grep -q ' channel=12 ' <<<"$info" || fail "the written channel did not read back: $info"
kill "$sim"
wait "$sim" 2>/dev/null || true
sim=""
echo "installed: tesmar-cli finds, writes and reads the packaged simulated module ($port)"

# The portable archive: everything stays beside the executable.
portable="$scratch/portable"
user_dir "$portable"
"${as_user[@]}" tar -xzf "$tgz" -C "$portable"
folder="$(ls -d "$portable"/*/)"
home2="$scratch/home2"
user_dir "$home2"
before="$(inode "$folder/Tesmar.ini")"
start "$folder/Tesmar" "$home2"
save
wait_for 30 "the portable program saves beside itself" test "$(inode "$folder/Tesmar.ini")" != "$before"
stop
[ ! -e "$home2/.config/tesmar" ] || fail "the portable program wrote into the user's folder"
"${as_user[@]}" "$folder/tesmar-simmodule" --help >/dev/null ||
  fail "the portable archive has no simulated module"
echo "portable: saves beside the executable, leaves the user's folder alone, holds the simulator"
echo "== install check passed"
