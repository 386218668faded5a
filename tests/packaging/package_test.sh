#!/usr/bin/env bash
# The Debian packages made from the suite's own build tree (no second build),
# lintian-checked by scripts/package.sh, unpacked into a scratch root and used
# from there: the installed relvo7ctl talks to the installed relvo7-sim, a C
# program builds against the installed header and pkg-config file and reads a
# register through the installed library; the menu entry, the metainfo, the
# manual pages and the services pass their validators; the maintainer scripts
# ask systemd for what an install, upgrade, removal and purge need.
# usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
scratch=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$src/scripts/package.sh" --reuse "$build" --out "$scratch/deb"

root=$scratch/root
for deb in "$scratch"/deb/*.deb; do
  case "$deb" in *-dbgsym_*) ;; *) dpkg-deb -x "$deb" "$root" ;; esac
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
export LD_LIBRARY_PATH=$root/usr/lib/$multiarch
ldd "$root/usr/bin/relvo7ctl" | grep "librelvo7link.so.1 => $root/usr/lib/$multiarch/" >/dev/null \
  || fail "the installed relvo7ctl does not load the installed library: $(ldd "$root/usr/bin/relvo7ctl" 2>&1 | grep relvo7)"

version=$(sed -n 's/^project(CPL_RELVO7 VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$("$root/usr/bin/relvo7ctl" --version)" = "relvo7ctl $version" ] || fail "relvo7ctl --version"
[ "$("$root/usr/bin/cpl_relvo7" --version)" = "cpl_relvo7 $version" ] || fail "cpl_relvo7 --version"

# The installed simulator on a free loopback port, the installed relvo7ctl against it.
"$root/usr/bin/relvo7-sim" --tcp 127.0.0.1:0 </dev/null >"$scratch/sim.out" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 600); do
  port=$(sed -n 's/^Modbus TCP on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$scratch/sim.out")
  [ -n "$port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "relvo7-sim ended: $(cat "$scratch/sim.out")"
  sleep 0.1
done
[ -n "$port" ] || fail "relvo7-sim did not start"
[ "$("$root/usr/bin/relvo7ctl" identify --tcp "127.0.0.1:$port")" = "55" ] || fail "relvo7ctl identify"

# Somebody else's C program: the installed header, pkg-config, the installed library.
export PKG_CONFIG_PATH=$root/usr/lib/$multiarch/pkgconfig
flags=$(pkg-config --define-variable=prefix="$root/usr" --cflags --libs relvo7link)
cc -std=c11 -Wall -Werror -o "$scratch/read_register" "$src/tests/packaging/read_register.c" $flags
[ "$("$scratch/read_register" 127.0.0.1 "$port" 217)" = "55" ] || fail "read_register through librelvo7link"

desktop-file-validate "$root"/usr/share/applications/*.desktop
# The menu shows the program icon every window of the panel shows.
cmp -s "$root/usr/share/icons/hicolor/scalable/apps/pl.tarnwell.cpl_relvo7.svg" "$src/resources/icons/app.svg" \
  || fail "the menu's icon is not the program icon"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
for page in "$root"/usr/share/man/man[17]/*.[17].gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The services, with systemd's own units beside them so the dependencies resolve
# and the shell of their ExecStopPost= line.
cp -a /lib/systemd/system/. "$root/lib/systemd/system/"
install -D /bin/sh "$root/bin/sh"
systemd-analyze verify --man=no --root="$root" \
  /lib/systemd/system/relvo7-serve.service relvo7-record@pump3.service
[ -f "$root/usr/share/relvo7/relvo7.rules.yml" ] || fail "the alert rules are not installed"
"$src/tests/packaging/maintainer_scripts.sh" "$scratch"/deb/relvo7-tools_*.deb
# The services through install, upgrade, removal and purge with systemd as
# PID 1, where this machine can boot it in a container (root, namespaces).
trial=0
"$src/scripts/systemd_trial.sh" --debs "$scratch/deb" || trial=$?
case $trial in
  0) ;;
  77) echo "(the systemd trial could not run here; the maintainer scripts were checked above)" ;;
  *) fail "scripts/systemd_trial.sh: exit status $trial" ;;
esac
echo "packages, unpacked root, library, validators, maintainer scripts: all pass"
