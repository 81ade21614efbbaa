#!/bin/sh
# with_peer.sh PEER N COMMAND...: runs COMMAND with a pseudo-terminal peer (tesmar-ptypeer, a
# Linux program) as Wine's COM<N>, through a link in the prefix's dosdevices folder, and
# TESMAR_PEER_PORT=N in its environment. The peer ends with the command.
set -eu
peer="$1"
port="$2"
shift 2
link="$WINEPREFIX/dosdevices/com$port"
"$peer" "$link" 300 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -f "$link"' EXIT
for _ in $(seq 100); do
  [ -L "$link" ] && break
  sleep 0.1
done
[ -L "$link" ] || { echo "the peer did not start"; exit 1; }
TESMAR_PEER_PORT="$port" "$@"
