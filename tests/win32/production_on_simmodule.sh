#!/bin/sh
# production_on_simmodule.sh SIMMODULE WINE TESMAR DRIVER CLI ARTIFACTS: the production window of
# Tesmar.exe under Wine, in the tests' virtual display, on a jig of simulated units on Wine's COM7
# (../windows/com7.sh), driven by production_driver.exe as an operator would: three units in turn,
# one programmed, one that refuses its write, one with a blank serial number. The test swaps each
# unit (SIGUSR2) when the driver asks. Then the journal that the window wrote must hold a row for
# each unit, as the Linux tesmar-cli (CLI) lists it. In Chinese, then in English (--lang en); the
# screenshots of the production window are kept in ARTIFACTS (production.bmp, production.en.bmp).
set -eu
sim="$1"
wine="$2"
tesmar="$3"
driver="$4"
cli="$5"
artifacts="$6"
work="$(mktemp -d)"
chmod 700 "$work"
com7_dir="$(dirname "$0")/../windows"
. "$com7_dir/com7.sh"
program=""
swapper=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$swapper" ] && kill "$swapper" 2>/dev/null || true
  com7_stop
  rm -rf "$work"
}
trap cleanup EXIT

bin="$(dirname "$tesmar")"
mkdir "$work/Tesmar"
cp "$tesmar" "$bin"/*.ini "$work/Tesmar/"
mkdir -p "$artifacts"
# The user's journal, where the window keeps it.
appdata="$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')"
journal="$("$wine" winepath -u "$appdata" 2>/dev/null | tr -d '\r')/tesmar/journal.sqlite"
status=0

# One run of the window in a language (zh, en), its screenshot in SHOT.
run() {
  lang="$1"
  shot="$2"
  echo "== the production window in $lang"
  rm -f "$journal" "$work"/swap* "$work/gate"
  # The units that the jig brings; the second refuses its write.
  com7_start "$sim" "$work/Tesmar/ORV-T433.ini" --delay 10 --swap-gap 0 --swap-gate "$work/gate" \
    --serial SN0000000101 --next-serials SN0000000102,000000000000 --refuse-writes-of SN0000000102
  # The unit is swapped each time the driver asks.
  (
    for n in 1 2; do
      while [ ! -e "$work/swap$n" ]; do sleep 0.1; done
      kill -USR2 "$com7_pid"
    done
  ) &
  swapper=$!
  "$wine" "$work/Tesmar/Tesmar.exe" --lang "$lang" >"$work/program.log" 2>&1 &
  program=$!
  "$wine" "$driver" "Z:$work" "Z:$shot" SN0000000101:pass SN0000000102:fail blank:pass ||
    status=1
  com7_program_ended
  kill "$swapper" 2>/dev/null || true
  swapper=""

  # The journal's rows: one a unit, in turn, on COM7.
  if [ -f "$journal" ]; then
    # id,station,time,port,device,serial,result,...: the fields before the record hold no comma.
    rows="$(LANG=C "$cli" journal --journal "$journal" --csv 2>&1 || true)"
    got="$(printf '%s\n' "$rows" | tr -d '\r' | awk -F, 'NR > 1 {print $4, $6, $7}')"
    want="COM7 SN0000000101 programmed
COM7 SN0000000102 failed
COM7 000000000000 programmed"
    if [ "$got" = "$want" ]; then
      echo "ok: the journal holds the three units"
    else
      echo "FAILED: the journal's rows are not the three units"
      printf '%s\n' "$rows"
      status=1
    fi
  else
    echo "FAILED: no journal at $journal"
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "the program's output:"
    cat "$work/program.log"
    echo "the module's log:"
    tail -40 "$com7_log"
  fi
  com7_stop
  [ -s "$shot" ] && echo "screenshot: $shot"
}

run zh_CN "$artifacts/production.bmp"
[ "$status" -eq 0 ] && run en "$artifacts/production.en.bmp"
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
