#!/usr/bin/env bash
# Cross-builds the link library for 64-bit Windows with Debian's mingw-w64:
#   scripts/build-windows.sh [BUILD_DIR]      (default: build-windows)
# Gives BUILD_DIR/bin/relvo7link.dll, BUILD_DIR/lib/relvo7link.dll.a (import
# library), BUILD_DIR/bin/relvo7link.def and the test program link_contract.exe;
# the header is linklib/include/relvo7link.h, also copied to BUILD_DIR/include.
# Exits 77 when the cross compiler is not installed (see scripts/deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "${1:-$root/build-windows}")"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "build-windows: x86_64-w64-mingw32-g++-posix not found (Debian package g++-mingw-w64-x86-64-posix)" >&2
  exit 77
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
mkdir -p "$dir/include"
cp "$root/linklib/include/relvo7link.h" "$dir/include/"
echo "build-windows: $dir/bin/relvo7link.dll"
