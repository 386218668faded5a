#!/usr/bin/env bash
# Cross-builds the link library for 64-bit and 32-bit Windows with Debian's mingw-w64:
#   scripts/build-windows.sh [BUILD_DIR]      (default: build-windows)
# For each architecture ARCH (x64, x86), BUILD_DIR/ARCH holds the build:
# bin/relvo7link.dll, bin/relvo7link.def, lib/relvo7link.dll.a (MinGW import
# library), lib/relvo7link.lib (Visual C++ import library) and the test
# programs. BUILD_DIR/package/relvo7link-VERSION-ARCH/ (and a .zip of it) is
# what a Windows developer takes: the DLL, both import libraries, the .def, the
# header and a README.
# Exits 77 when a cross compiler is not installed (see scripts/deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(realpath -m "${1:-$root/build-windows}")"

for compiler in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  if ! command -v "$compiler" >/dev/null; then
    echo "build-windows: $compiler not found (Debian packages g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix)" >&2
    exit 77
  fi
done
if ! command -v llvm-dlltool >/dev/null && ! command -v llvm-dlltool-14 >/dev/null; then
  echo "build-windows: llvm-dlltool not found (Debian package llvm), which makes the import libraries" >&2
  exit 77
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
version=$(sed -nE 's/^project\([A-Za-z0-9_]+ VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
rm -rf "$dir/package"
for arch in x64 x86; do
  case $arch in
    x64) toolchain=mingw-w64-x86_64.cmake ;;
    x86) toolchain=mingw-w64-i686.cmake ;;
  esac
  cmake -S "$root" -B "$dir/$arch" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" "${launcher[@]}" >/dev/null
  cmake --build "$dir/$arch" -j"$(nproc)"

  name=relvo7link-$version-$arch
  package=$dir/package/$name
  mkdir -p "$package"
  cp "$dir/$arch/bin/relvo7link.dll" "$dir/$arch/bin/relvo7link.def" \
     "$dir/$arch/lib/relvo7link.dll.a" "$dir/$arch/lib/relvo7link.lib" \
     "$root/linklib/include/relvo7link.h" "$package/"
  sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" "$root/linklib/windows/README.txt" \
    | sed 's/$/\r/' >"$package/README.txt"
  (cd "$dir/package" && cmake -E tar cf "$name.zip" --format=zip "$name")
  echo "build-windows: $package (.zip)"
done
