#!/usr/bin/env bash
# Builds the Debian packages with debhelper and checks them with lintian.
#   scripts/package.sh                configure and build a clean copy of the tree
#   scripts/package.sh --reuse DIR    install the already built tree DIR instead
#                                     (the test suite's build/: no second build)
#   --out DIR                         where the packages go (build-deb/)
# The packages: cpl-relvo7 (the panel), relvo7-tools (relvo7ctl, relvo7-sim,
# the services), librelvo7link1 and librelvo7link-dev (the link library).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
relvo7_ensure_packages

reuse="" out=build-deb
while [ $# -gt 0 ]; do
  case "$1" in
    --reuse) reuse=$(realpath "${2:?--reuse needs a built tree}"); shift 2 ;;
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    *) echo "usage: scripts/package.sh [--reuse BUILD_DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -n "$reuse" ] && [ ! -f "$reuse/CMakeCache.txt" ]; then
  echo "scripts/package.sh: $reuse is not a configured build tree" >&2; exit 2
fi

# The version is set once, in CMakeLists.txt; Debian's changelog must agree.
version=$(sed -n 's/^project(CPL_RELVO7 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$logged" ]; then
  echo "scripts/package.sh: CMakeLists.txt says $version, debian/changelog $logged" >&2; exit 1
fi

# debian/control's build dependencies and the project's package list agree on
# every development package (clang's runtime serves only the fuzz targets).
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[A-Za-z]/ { on = 0 } on' debian/control |
  tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v -e '^$' -e '^debhelper-compat$' -e '^dh-sequence-')
for p in $build_depends; do
  [[ " ${RELVO7_PACKAGES[*]} " == *" $p "* ]] || { echo "scripts/package.sh: $p is a build dependency missing from scripts/deps.sh" >&2; exit 1; }
done
for p in "${RELVO7_PACKAGES[@]}"; do
  case "$p" in libclang-rt-*) ;; *-dev)
    grep -qx "$p" <<<"$build_depends" || { echo "scripts/package.sh: $p (scripts/deps.sh) is missing from debian/control's Build-Depends" >&2; exit 1; } ;;
  esac
done

# The packages are built in a scratch copy, so the tree itself stays clean.
mkdir -p "$out"
rm -rf "$out/src" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo "$out/build.log"
mkdir "$out/src"
out=$(realpath "$out")
if [ -n "$reuse" ]; then
  cp -r debian "$out/src/"   # the build tree knows its sources
else
  git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - | tar -xf - -C "$out/src"
fi

(cd "$out/src" && RELVO7_BUILD_DIR="$reuse" dpkg-buildpackage -b -uc -us) > "$out/build.log" 2>&1 || {
  tail -40 "$out/build.log" >&2; echo "scripts/package.sh: the build failed (whole log: $out/build.log)" >&2; exit 1
}
rm -rf "$out/src"
lintian --fail-on error,warning --info "$out"/*.changes
ls "$out"/*.deb
