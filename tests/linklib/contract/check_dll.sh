#!/usr/bin/env bash
# relvo7link.dll exports exactly the names the header declares, and needs no
# DLL beyond KERNEL32, msvcrt and WS2_32 (the C++ runtime is linked in).
#   check_dll.sh DLL HEADER
set -euo pipefail
dll=$1 header=$2
objdump=x86_64-w64-mingw32-objdump
if ! command -v "$objdump" >/dev/null; then
  echo "SKIPPED: $objdump not installed (Debian package binutils-mingw-w64-x86-64)"
  exit 77
fi
dump=$("$objdump" -p "$dll")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -oP '^\s*\[\s*\d+\]\s+\K\S+' | sort)
declared=$(grep -v '^\s*#' "$header" | grep -oP 'RELVO7LINK_API[^;(]*?\K\b\w+(?=\s*(\(|\[\w*\]\s*;|;))' | sort)
imports=$(grep -oP 'DLL Name: \K\S+' <<<"$dump" | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')

status=0
if [ -z "$declared" ] || [ "$exports" != "$declared" ]; then
  echo "exports differ from the header's names (< exported, > declared):"
  diff <(echo "$exports") <(echo "$declared") || true
  status=1
fi
if [ "$imports" != "KERNEL32.DLL MSVCRT.DLL WS2_32.DLL " ]; then
  echo "unexpected DLLs needed: $imports"
  status=1
fi
[ $status = 0 ] && echo "relvo7link.dll: $(wc -l <<<"$exports") exports, needs $imports"
exit $status
