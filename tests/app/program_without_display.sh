#!/usr/bin/env bash
# cpl_relvo7 started where there is no display (over ssh, from a service):
# --version and the usage text are answered on standard output, not ended by
# Qt's platform plugin. Usage: program_without_display.sh CPL_RELVO7
set -uo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" </dev/null 2>&1; }

out=$(run --version) || fail "--version exited $?: $out"
[[ $out == "cpl_relvo7 "* ]] || fail "--version printed: $out"

for argument in --help -h nonsense; do
  out=$(run "$argument") || fail "$argument exited $?: $out"
  [[ $out == *"Używanie:"* && $out == *"cpl_relvo7 [-polecenie]"* && $out == *"-demo :"* ]] \
    || fail "$argument printed: $out"
  [[ $out != *$'\r'* ]] || fail "$argument printed carriage returns"
done
echo "ok"
