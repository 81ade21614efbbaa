#!/bin/sh
# cli_on_simmodule.sh SIMMODULE WINE CLI: tesmar-cli.exe under Wine against a simulated module
# (the Linux build's tesmar-simmodule) on Wine's COM7. The port is made the way the system lists
# its ports: a value under HKLM\Software\Wine\Ports, which Wine reads when its server starts and
# puts under HARDWARE\DEVICEMAP\SERIALCOMM. So the server is restarted, and this test runs alone.
# The tool reads the starting text files beside it (a portable folder).
set -eu
sim="$1"
wine="$2"
cli="$3"
work="$(mktemp -d)"
chmod 700 "$work"
ports='HKLM\Software\Wine\Ports'

# The new server and its services start with their streams closed (see wine_start.sh).
restart_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  sh "$(dirname "$0")/wine_start.sh" "$(command -v wineserver)"
}

cleanup() {
  [ -n "${simpid:-}" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  "$wine" reg delete "$ports" /v COM7 /f >/dev/null 2>&1 || true
  restart_server
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --links-dir "$work/links" --name bench "$(dirname "$cli")/ORV-T433.ini" 2>"$work/sim.log" &
simpid=$!
for _ in $(seq 100); do
  [ -L "$work/links/bench" ] && break
  sleep 0.1
done
pty="$(readlink "$work/links/bench")"
[ -n "$pty" ] || { echo "the simulated module did not start"; cat "$work/sim.log"; exit 1; }

"$wine" reg add "$ports" /v COM7 /t REG_SZ /d "$pty" /f >/dev/null
restart_server

failed=0
# expect TEXT COMMAND...: the command succeeds and its output holds TEXT.
expect() {
  text="$1"
  shift
  status=0
  out="$("$wine" "$cli" "$@" 2>&1)" || status=$?
  if [ "$status" -eq 0 ] && printf '%s\n' "$out" | grep -qF -- "$text"; then
    echo "ok: tesmar-cli $*"
    printf '%s\n' "$out" | head -2 | sed 's/^/    /'
  else
    echo "FAILED: tesmar-cli $* (status $status), expected: $text"
    printf '%s\n' "$out"
    failed=1
  fi
}

expect "COM7" ports
expect "COM7  SIM-MODULE  SN0000000001  ok version=1.00 baud=9600 parity=None" info --port COM7
expect "channel=0 power=20" read --port com7
expect "written and verified: channel 0->12" write --port COM7 --set channel=12
expect "channel=12" read --port COM7 --fast
expect '"port":"COM7"' info --port COM7 --json
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
