#!/usr/bin/env bash
# Runs link_contract against the relay simulator on loopback: Modbus TCP, the
# same relay while it is silent, and Modbus RTU on the simulator's
# pseudo-terminal; with the fake peers of fake_peers.py, a port that never
# answers a connect and a serial line whose relay goes away mid-transaction.
#   run_contract.sh SIM PROGRAM                 the native program
#   run_contract.sh SIM PROGRAM.exe PREFIX      under Wine, in the Wine prefix PREFIX
#                                               (made on first use, about 10 s);
#                                               the serial lines are COM10 and COM11
#                                               there. The Windows-only programs
#                                               beside PROGRAM.exe run too:
#                                               link_unload.exe and msvc_caller.exe.
# A 32-bit PROGRAM.exe runs under Wine's 32-bit loader (Debian package wine32).
# Exits 77 (skipped) when Wine, or for a 32-bit program wine32, is not installed.
set -euo pipefail
sim=$1 program=$2 prefix=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/link_contract.XXXXXX")
runner=()
pids=()

cleanup() {
  exec 3>&- 5>&- 2>/dev/null || true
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
  echo "$(basename "$file" .out) did not start:" >&2
  cat "$file" >&2
  return 1
}

if [ ! -x "$program" ]; then
  echo "SKIPPED: $program was not built (scripts/build-windows.sh skipped?)"
  exit 77
fi
# The machine a PE program is for: 8664 (x64) or 014c (x86).
pe_machine() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tx2 -j$((at + 4)) -N2 "$1" | tr -d ' '
}

if [ -n "$prefix" ]; then
  wine=$(command -v wine64 || true)
  [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
  if [ -z "$wine" ]; then
    echo "SKIPPED: wine64 is not installed (Debian package wine64, see scripts/deps.sh)"
    exit 77
  fi
  if [ "$(pe_machine "$program")" = 014c ]; then
    wine="$(dirname "$wine")/wine"
    if [ ! -x "$wine" ]; then
      echo "SKIPPED: $program is 32-bit and wine32 is not installed; as root:"
      echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends wine32:i386"
      exit 77
    fi
    if ! "$wine" --version >/dev/null 2>&1; then
      echo "SKIPPED: $program is 32-bit and this kernel runs no 32-bit programs (ia32 emulation is off)"
      exit 77
    fi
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

# A port that never answers a connect, held until this script ends.
mkfifo "$work/hold"
python3 "$here/fake_peers.py" unanswered <"$work/hold" >"$work/unanswered.out" 2>&1 &
pids+=($!)
exec 5>"$work/hold"
unanswered=$(await_line "$work/unanswered.out" '^[0-9]+$')

# A serial line whose relay goes away after the first request.
python3 "$here/fake_peers.py" dying </dev/null >"$work/dying.out" 2>&1 &
pids+=($!)
dying=$(await_line "$work/dying.out" '^/dev/')

# Modbus RTU on a pseudo-terminal (its path is the first line).
"$sim" --rtu-pty </dev/null >"$work/rtu.out" 2>&1 &
pids+=($!)
pty=$(await_line "$work/rtu.out" '^/dev/')
line=$pty
if [ -n "$prefix" ]; then
  mkdir -p "$prefix/dosdevices"
  ln -sfn "$pty" "$prefix/dosdevices/com10"
  ln -sfn "$dying" "$prefix/dosdevices/com11"
  line=COM10 dying=COM11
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
"${runner[@]}" "$program" tcp "$port" "$unanswered" || status=1
console "silence 600000"
"${runner[@]}" "$program" silent "$port" || status=1
console "silence 0"
"${runner[@]}" "$program" serial "$line" "$dying" || status=1
if [ -n "$prefix" ]; then
  bin=$(dirname "$program")
  "${runner[@]}" "$bin/link_unload.exe" "$port" "$line" || status=1
  if [ -x "$bin/msvc_caller.exe" ]; then
    "${runner[@]}" "$bin/msvc_caller.exe" "$port" || status=1
  else
    echo "msvc_caller.exe was not built (clang or lld-link missing): the Visual C++-style caller did not run"
  fi
fi
exit $status
