#!/bin/sh
# cli_on_simmodule.sh SIMMODULE WINE CLI: tesmar-cli.exe under Wine against a simulated module on
# Wine's COM7 (com7.sh). The tool reads the starting text files beside it (a portable folder).
set -eu
sim="$1"
wine="$2"
cli="$3"
work="$(mktemp -d)"
chmod 700 "$work"
com7_dir="$(dirname "$0")"
. "$com7_dir/com7.sh"
trap 'com7_stop; rm -rf "$work"' EXIT
com7_start "$sim" "$(dirname "$cli")/ORV-T433.ini"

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
expect "written and verified (before->after): channel 0->12" write --port COM7 --set channel=12
expect "channel=12" read --port COM7 --fast
expect '"port":"COM7"' info --port COM7 --json
# Export and import: read --save writes the settings into the current folder, write --from
# gives them back to the module.
cd "$work"
expect "channel=12" read -p COM7 --save golden.ini
if ! grep -q "ModuleChannelNumber=12$(printf '\r')" golden.ini; then
  echo "FAILED: golden.ini does not hold the module's channel"
  failed=1
fi
expect "written and verified, nothing changed" write -p COM7 --from golden.ini
# The production station (a thread per port here): the module on COM7 is programmed and
# reported once; then the station is ended.
"$wine" "$cli" station -p COM7 -j --set channel=7 >station.jsonl 2>station.err &
station=$!
for _ in $(seq 600); do
  grep -q '"result":"programmed"' station.jsonl 2>/dev/null && break
  sleep 0.1
done
kill "$station" 2>/dev/null || true
wait "$station" 2>/dev/null || true
if grep -q '"port":"COM7".*"result":"programmed".*"channel":7' station.jsonl; then
  echo "ok: tesmar-cli station -p COM7"
else
  echo "FAILED: tesmar-cli station -p COM7 reported no programmed module"
  cat station.jsonl station.err
  failed=1
fi
[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
