#!/bin/sh
# A program started with its standard input, output and error closed opens all three on
# /dev/null before anything else, so that nothing it opens later (a serial port, a
# pseudo-terminal, a file) takes one of their numbers and receives what is written there.
# The program must keep running until it is sent SIGTERM. It runs in a private folder that is
# its home, its XDG folders and its working folder, so that it touches nothing of the user's.
# Usage: closed_streams.sh PROGRAM [ARGUMENTS...]
set -u
name="$(basename "$1")"
fail() { echo "FAILED: $name: $*" >&2; exit 1; }

dir="$(mktemp -d)"
chmod 700 "$dir"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" \
       XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$dir" || fail "no private folder"

"$@" 0<&- 1>&- 2>&- &
pid=$!

# Wait until the three numbers stand for /dev/null: while the system loads the program, they
# may stand for its libraries for a moment. After a minute whatever they stand for is the failure.
on_null() {
  for fd in 0 1 2; do
    [ "$(readlink "/proc/$pid/fd/$fd" 2>/dev/null)" = /dev/null ] || return 1
  done
}
tries=0
until on_null; do
  kill -0 "$pid" 2>/dev/null || fail "it ended before descriptors 0, 1 and 2 were open"
  tries=$((tries + 1))
  if [ "$tries" -ge 3000 ]; then
    for fd in 0 1 2; do
      echo "descriptor $fd: $(readlink "/proc/$pid/fd/$fd" || echo closed)" >&2
    done
    fail "descriptors 0-2 were not all on /dev/null after a minute"
  fi
  sleep 0.02
done
echo "$name: descriptors 0-2 on /dev/null when started without them"
