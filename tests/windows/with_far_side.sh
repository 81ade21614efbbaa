#!/bin/sh
# with_far_side.sh BIN COMMAND...: runs COMMAND with two far sides of a serial line from the
# Linux build's folder BIN, each as a Wine COM port through a link in the prefix's dosdevices:
#   COM9  tesmar-ptypeer, which reports the line's settings        TESMAR_PEER_PORT=9
#   COM8  tesmar-simmodule with the ORV-T433 profile              TESMAR_SIM_PORT=8
# The simulated module is unplugged (its SIGUSR1) as soon as the file that TESMAR_SIM_UNPLUG
# names (a Windows path) exists. Both end with the command.
set -eu
bin="$1"
shift
work="$(mktemp -d)"
chmod 700 "$work"
peerLink="$WINEPREFIX/dosdevices/com9"
simLink="$WINEPREFIX/dosdevices/com8"
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$peerLink" "$simLink"
  rm -rf "$work"
}
trap cleanup EXIT

wait_for_link() {
  for _ in $(seq 600); do
    [ -L "$1" ] && return 0
    sleep 0.1
  done
  echo "no far side at $1"
  exit 1
}

"$bin/tesmar-ptypeer" "$peerLink" 300 &
pids="$pids $!"
"$bin/tesmar-simmodule" --links-dir "$work/links" --name com8 "$bin/ORV-T433.ini" >/dev/null &
sim=$!
pids="$pids $sim"
wait_for_link "$peerLink"
wait_for_link "$work/links/com8"
ln -sf "$(readlink "$work/links/com8")" "$simLink"

# Pulls the module out once the test asks for it.
(
  for _ in $(seq 3000); do
    if [ -e "$work/unplug" ]; then
      kill -USR1 "$sim"
      exit 0
    fi
    sleep 0.1
  done
) &
pids="$pids $!"

TESMAR_PEER_PORT=9 TESMAR_SIM_PORT=8 TESMAR_SIM_UNPLUG="Z:$work/unplug" "$@"
