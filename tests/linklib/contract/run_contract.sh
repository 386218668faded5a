#!/usr/bin/env bash
# Runs link_contract against the relay simulator on loopback: Modbus TCP, the
# same relay while it is silent, and Modbus RTU on the simulator's
# pseudo-terminal.
#   run_contract.sh SIM PROGRAM                 the native program
#   run_contract.sh SIM PROGRAM.exe PREFIX      under Wine, in the Wine prefix PREFIX
#                                               (made on first use, about 10 s);
#                                               the serial line is COM10 there
# Exits 77 (skipped) when Wine is not installed.
set -euo pipefail
sim=$1 program=$2 prefix=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/link_contract.XXXXXX")
runner=()
pids=()

cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "$prefix" ] && [ -n "${wineserver:-}" ] && "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The first line the simulator prints that matches $2, within 20 s.
await_line() {
  local file=$1 pattern=$2 i line
  for i in $(seq 200); do
    line=$(grep -m1 -E "$pattern" "$file" 2>/dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  echo "relvo7-sim did not start:" >&2
  cat "$file" >&2
  return 1
}

if [ ! -x "$program" ]; then
  echo "SKIPPED: $program was not built (scripts/build-windows.sh skipped?)"
  exit 77
fi
if [ -n "$prefix" ]; then
  wine=$(command -v wine64 || true)
  [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
  if [ -z "$wine" ]; then
    echo "SKIPPED: wine64 is not installed (Debian package wine64, see scripts/deps.sh)"
    exit 77
  fi
  wineserver="$(dirname "$wine")/wineserver"
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
  # Console programs only: no display, no Mono or Gecko installers.
  export WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
  unset WAYLAND_DISPLAY
  mkdir -p "$prefix"
  # Our own server, detached from this script's output (it would hold CTest's pipe).
  "$wineserver" -p3 </dev/null >/dev/null 2>&1
  "$wine" wineboot --init >/dev/null 2>&1
  runner=("$wine")
fi

# Modbus TCP, with a console to silence the relay.
mkfifo "$work/console"
"$sim" --tcp 127.0.0.1:0 <"$work/console" >"$work/tcp.out" 2>&1 &
pids+=($!)
exec 3>"$work/console"
port=$(await_line "$work/tcp.out" '^Modbus TCP on' | sed -E 's/.*:([0-9]+),.*/\1/')

# Modbus RTU on a pseudo-terminal (its path is the first line).
"$sim" --rtu-pty </dev/null >"$work/rtu.out" 2>&1 &
pids+=($!)
pty=$(await_line "$work/rtu.out" '^/dev/')
line=$pty
if [ -n "$prefix" ]; then
  mkdir -p "$prefix/dosdevices"
  ln -sfn "$pty" "$prefix/dosdevices/com10"
  line=COM10
fi

# A console command to the TCP relay, returning once it has answered "ok".
console() {
  local before
  before=$(grep -c '^ok$' "$work/tcp.out" || true)
  echo "$1" >&3
  for i in $(seq 200); do
    [ "$(grep -c '^ok$' "$work/tcp.out" || true)" -gt "$before" ] && return 0
    sleep 0.1
  done
  echo "relvo7-sim did not take '$1'" >&2
  return 1
}

status=0
"${runner[@]}" "$program" tcp "$port" || status=1
console "silence 600000"
"${runner[@]}" "$program" silent "$port" || status=1
console "silence 0"
"${runner[@]}" "$program" serial "$line" || status=1
exit $status
