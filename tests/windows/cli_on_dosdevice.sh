#!/bin/sh
# cli_on_dosdevice.sh SIMMODULE WINE CLI: a COM port that opens but SERIALCOMM lacks, as Wine's
# dosdevices links and some virtual-port drivers make them. A simulated module (the Linux
# build's) on COM42, a link in the prefix's dosdevices and nothing in the registry (Wine's
# QueryDosDeviceW does not see such a link either): tesmar-cli.exe reads it by its name, and
# still calls a name that nothing holds "not found". The tool reads the starting text files
# beside it (a portable folder).
set -eu
sim="$1"
wine="$2"
cli="$3"
work="$(mktemp -d)"
chmod 700 "$work"
com7_dir="$(dirname "$0")"
. "$com7_dir/com7.sh"
link="$WINEPREFIX/dosdevices/com42"
cleanup() {
  [ -n "${com7_pid:-}" ] && kill "$com7_pid" 2>/dev/null && wait "$com7_pid" 2>/dev/null
  rm -f "$link"
  rm -rf "$work"
}
trap cleanup EXIT

com7_module "$sim" com42 "$(dirname "$cli")/ORV-T433.ini"
ln -sf "$pty" "$link"

failed=0
# expect STATUS TEXT COMMAND...: the command ends with STATUS and its output holds TEXT.
expect() {
  want="$1"
  text="$2"
  shift 2
  status=0
  out="$("$wine" "$cli" "$@" 2>&1)" || status=$?
  if [ "$status" -eq "$want" ] && printf '%s\n' "$out" | grep -qF -- "$text"; then
    echo "ok: tesmar-cli $*"
    printf '%s\n' "$out" | grep -F -- "$text" | head -1 | sed 's/^/    /'
  else
    echo "FAILED: tesmar-cli $* (status $status), expected $want and: $text"
    printf '%s\n' "$out"
    failed=1
  fi
}

expect 0 "COM42  SIM-MODULE  SN0000000001  ok version=1.00" info -p COM42
expect 0 '"port":"COM42","device":"\\\\.\\COM42","ok":true' info -p COM42 --json
expect 3 "COM43  -  -  not found" info -p COM43
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
