# Sourced by the tests that talk to a simulated module (the Linux build's tesmar-simmodule) on
# Wine's COM7, as the system lists its ports: a value under HKLM\Software\Wine\Ports, which Wine
# reads when its server starts and puts under HARDWARE\DEVICEMAP\SERIALCOMM. So the server is
# restarted, and such a test runs alone.
#
#   com7_start SIMMODULE PROFILE [OPTIONS...]   starts the module, its frames logged in
#                                               $com7_log, and makes it COM7
#   com7_stop                                   stops the module, takes COM7 away again and
#                                               restarts the server; run it from the EXIT trap
#   com7_module SIMMODULE NAME PROFILE [OPTIONS...]
#                                               only starts the module, on the link
#                                               $work/links/NAME; sets $pty to its terminal
#   com7_program_ended                          waits up to a minute for $program (a Tesmar.exe
#                                               whose window was closed) to end; empties
#                                               $program, or says it still runs and sets status=1
# They need $wine (the tests' emulator), $work (a private scratch folder) and $com7_dir (the
# folder of this file and of wine_start.sh).
com7_ports='HKLM\Software\Wine\Ports'
com7_log="$work/simmodule.log"

# The new server and its services start with their streams closed (see wine_start.sh).
com7_restart_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  sh "$com7_dir/wine_start.sh" "$(command -v wineserver)"
}

com7_module() {
  sim="$1"
  name="$2"
  shift 2
  "$sim" --log --links-dir "$work/links" --name "$name" "$@" 2>"$com7_log" &
  com7_pid=$!
  for _ in $(seq 600); do
    [ -L "$work/links/$name" ] && break
    sleep 0.1
  done
  pty="$(readlink "$work/links/$name" || true)"
  [ -n "$pty" ] || { echo "the simulated module did not start"; cat "$com7_log"; exit 1; }
}

com7_start() {
  sim="$1"
  shift
  com7_module "$sim" bench "$@"
  "$wine" reg add "$com7_ports" /v COM7 /t REG_SZ /d "$pty" /f >/dev/null
  com7_restart_server
}

com7_stop() {
  [ -n "${com7_pid:-}" ] && kill "$com7_pid" 2>/dev/null && wait "$com7_pid" 2>/dev/null
  "$wine" reg delete "$com7_ports" /v COM7 /f >/dev/null 2>&1 || true
  com7_restart_server
}

com7_program_ended() {
  for _ in $(seq 600); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program" 2>/dev/null; then
    echo "FAILED: Tesmar.exe still runs after its window closed"
    status=1
  else
    program=""
  fi
}
