#!/usr/bin/env bash
# The packages' services through an administrator's day, with systemd really
# running as PID 1: install -> enable a recording and the exporter -> upgrade
# to a newer build -> both still running, on the new programs -> remove ->
# both stopped -> purge (the day files stay).
#
# systemd boots in a container made with util-linux alone (no Docker, no
# systemd-nspawn needed): new PID, mount, UTS, IPC, network and cgroup
# namespaces, this machine's own Debian 12 as a read-only lower layer under
# an overlay whose writes go to a scratch tmpfs, a cgroup2 file system of its
# own, and /lib/systemd/systemd as PID 1. The packages and their dependencies
# are installed with dpkg inside it; nothing of this machine is changed.
#
# Run as root:
#   scripts/systemd_trial.sh [--debs DIR]
# DIR holds the packages (build-deb/, or made with scripts/package.sh first).
# A newer build is made from them by raising the version (same programs, new
# files, as an upgrade installs them). tests/packaging/package_test.sh runs it
# on the suite's packages. Exit status 77, with the reason, where this machine
# cannot hold such a container (not root, namespaces or overlays refused).
set -euo pipefail
cd "$(dirname "$0")/.."
debs=build-deb
while [ $# -gt 0 ]; do
  case "$1" in
    --debs) debs="${2:?--debs needs a folder}"; shift 2 ;;
    *) echo "usage: scripts/systemd_trial.sh [--debs DIR]" >&2; exit 2 ;;
  esac
done
cannot() { echo "scripts/systemd_trial.sh: cannot boot systemd here: $*" >&2; exit 77; }
[ "$(id -u)" = 0 ] || cannot "not root (it mounts and makes namespaces)"
[ -x /lib/systemd/systemd ] || cannot "no /lib/systemd/systemd"
grep -qw cgroup2 /proc/filesystems || cannot "the kernel has no cgroup2"
unshare --fork --pid --mount --uts --ipc --net --cgroup true 2>/dev/null || cannot "namespaces are refused"
debs=$(realpath "$debs")
ls "$debs"/relvo7-tools_*.deb >/dev/null || { echo "scripts/systemd_trial.sh: no packages in $debs" >&2; exit 2; }

work=$(mktemp -d /tmp/relvo7-trial.XXXXXX)
# The container's cgroup tree: a group of its own in the unified hierarchy.
cgroup=/sys/fs/cgroup/unified/$(basename "$work")
[ -d /sys/fs/cgroup/unified ] || cgroup=/sys/fs/cgroup/$(basename "$work")
pid="" pid1=""
cleanup() {
  [ -n "$pid1" ] && kill -KILL "$pid1" 2>/dev/null
  if [ -n "$pid" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [ -d "$cgroup" ] && find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null
  umount -R "$work/root" 2>/dev/null || true
  umount "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }

# The scratch layers and the packages: the build at hand and a newer one.
mount -t tmpfs -o size=2G relvo7-trial "$work" || cannot "mounting a tmpfs is refused"
mkdir -p "$work"/{upper,ovl,root,debs/old,debs/new}
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/ovl" "$work/root" \
  || cannot "an overlay on / is refused"
for deb in "$debs"/*.deb; do
  case "$deb" in *-dbgsym_*) continue ;; esac
  cp "$deb" "$work/debs/old/"
  unpacked=$work/debs/unpacked
  rm -rf "$unpacked"; dpkg-deb -R "$deb" "$unpacked"
  sed -i 's/^Version: \(.*\)$/Version: \1+trial1/; s/(= \([^)]*\))/(= \1+trial1)/g' "$unpacked/DEBIAN/control"
  dpkg-deb -b -Zgzip -z1 "$unpacked" "$work/debs/new/" >/dev/null
done
rm -rf "$work/debs/unpacked"
mkdir -p "$work/root/trial"
mount --bind "$work/debs" "$work/root/trial"

# This machine's enabled services are not part of the trial.
for unit in postgresql.service prometheus.service getty@tty1.service systemd-timesyncd.service \
            apt-daily.timer apt-daily-upgrade.timer dpkg-db-backup.timer e2scrub_all.timer \
            fstrim.timer man-db.timer e2scrub_reap.service; do
  ln -sf /dev/null "$work/root/etc/systemd/system/$unit"
done
rm -f "$work/root/etc/systemd/system/multi-user.target.wants/postgresql.service" \
      "$work/root/etc/systemd/system/multi-user.target.wants/prometheus.service"
echo relvo7-trial > "$work/root/etc/hostname"
# A policy-rc.d that forbids starting services (as build machines and
# container images have) would stop the maintainer scripts' restarts too: a
# plant's server has none.
rm -f "$work/root/usr/sbin/policy-rc.d"
# man-db's index is not part of the trial (and takes the longest of dpkg's work).
rm -f "$work/root/var/lib/man-db/auto-update"

# PID 1: its own /proc, /sys, cgroup2, /dev and /run, then systemd.
cat > "$work/boot.sh" <<'BOOT'
set -e
root=$1
mount --make-rprivate /
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t cgroup2 cgroup2 "$root/sys/fs/cgroup"
mount -t tmpfs -o mode=755 dev "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"; mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
touch "$root/dev/console"; mount --bind "$root/dev/null" "$root/dev/console"
mount -t tmpfs -o mode=755 run "$root/run"
mount -t tmpfs -o mode=1777 tmp "$root/tmp"
cd "$root"
exec chroot . /usr/bin/env -i container=relvo7-trial /lib/systemd/systemd --system --unit=multi-user.target
BOOT
mkdir "$cgroup"
( echo "$BASHPID" > "$cgroup/cgroup.procs"
  exec unshare --fork --pid --mount --uts --ipc --net --cgroup sh "$work/boot.sh" "$work/root" ) \
  >"$work/console.log" 2>&1 &
pid=$!

# Commands inside the container, as root there.
inside() { nsenter -t "$pid1" -m -u -i -n -p -C -r -w /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
for _ in $(seq 300); do
  pid1=$(pgrep -P "$pid" -x systemd || true)
  [ -n "$pid1" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/console.log" >&2; fail "the container ended"; }
  sleep 0.1
done
[ -n "$pid1" ] || fail "systemd did not start"
state=""
for _ in $(seq 600); do
  state=$(inside systemctl is-system-running 2>/dev/null || true)
  case "$state" in running|degraded) break ;; esac
  sleep 0.1
done
step "systemd is PID 1 of the container: $(inside ps -o pid=,comm= -p 1), system $state"
[ "$(inside ps -o comm= -p 1)" = systemd ] || fail "PID 1 is not systemd"

main_pid() { inside systemctl show -P MainPID "$1"; }
# running UNIT: prints "UNIT: active, PID n, /usr/bin/relvo7ctl" and fails unless so.
running() {
  local unit=$1 p exe
  [ "$(inside systemctl is-active "$unit")" = active ] || { inside journalctl -u "$unit" --no-pager | tail -20; fail "$unit is not active"; }
  p=$(main_pid "$unit")
  exe=$(inside readlink "/proc/$p/exe")
  exe=${exe#"$work/root"} # the path as the container sees it
  echo "$unit: active, PID $p, program $exe"
  [ "$exe" = /usr/bin/relvo7ctl ] || fail "$unit runs $exe"
}

step "install (apt's dependencies are this machine's)"
inside sh -c 'DEBIAN_FRONTEND=noninteractive dpkg -i /trial/old/*.deb' | grep -E '^(Setting up|Unpacking)' || fail "dpkg -i"
for unit in relvo7-serve.service relvo7-record@pump3.service; do
  echo "$unit: $(inside systemctl is-enabled "$unit" || true), $(inside systemctl is-active "$unit" || true)"
  [ "$(inside systemctl is-active "$unit" || true)" = inactive ] || fail "installing started $unit"
done

step "a relay (the simulator); a misconfigured exporter and recording: exit 2 is not retried"
inside systemd-run --unit relvo7-sim-trial /usr/bin/relvo7-sim --tcp 127.0.0.1:1502 --commissioned >/dev/null
inside systemctl start relvo7-serve.service || true
for _ in $(seq 100); do
  [ "$(inside systemctl is-active relvo7-serve.service || true)" = failed ] && break; sleep 0.1
done
inside journalctl -u relvo7-serve.service --no-pager -o cat | grep -E 'relvo7ctl serve:|not restarted|status=2' || true
[ "$(inside systemctl show -P Result relvo7-serve.service)" = exit-code ] || fail "relvo7-serve did not end with its exit code"
inside journalctl -u relvo7-serve.service --no-pager -o cat | grep "relvo7-serve is not restarted: fix the relays in /etc/relvo7/serve.conf" >/dev/null \
  || fail "no line saying what to fix"
[ "$(inside systemctl show -P NRestarts relvo7-serve.service)" = 0 ] || fail "relvo7-serve was restarted"
echo "relvo7-serve: $(inside systemctl is-active relvo7-serve.service || true), restarts $(inside systemctl show -P NRestarts relvo7-serve.service)"
inside systemctl reset-failed relvo7-serve.service
inside systemctl start relvo7-record@nothere.service || true # no /etc/relvo7/record/nothere.conf
for _ in $(seq 100); do
  [ "$(inside systemctl is-active relvo7-record@nothere.service || true)" = failed ] && break; sleep 0.1
done
inside journalctl -u relvo7-record@nothere.service --no-pager -o cat | grep -E 'relvo7ctl record:|not restarted' || true
inside journalctl -u relvo7-record@nothere.service --no-pager -o cat \
  | grep "relvo7-record@nothere is not restarted: set RELVO7_CONNECTION and RELVO7_INTERVAL in /etc/relvo7/record/nothere.conf" >/dev/null \
  || fail "no line saying what to fix for the recording"
[ "$(inside systemctl show -P NRestarts relvo7-record@nothere.service)" = 0 ] || fail "relvo7-record@nothere was restarted"
inside systemctl reset-failed relvo7-record@nothere.service

step "enable the exporter and a recording"
echo 'pump3=tcp:127.0.0.1:1502' >> "$work/root/etc/relvo7/serve.conf"
sed 's/^RELVO7_CONNECTION=.*/RELVO7_CONNECTION=--tcp 127.0.0.1:1502/' "$work/root/etc/relvo7/record/example.conf" \
  > "$work/root/etc/relvo7/record/pump3.conf"
inside systemctl enable --now relvo7-serve.service relvo7-record@pump3.service 2>&1 | sed 's/^/  /'
for _ in $(seq 100); do
  inside curl -sf http://127.0.0.1:9727/metrics 2>/dev/null | grep '^relvo7_up{relay="pump3"} 1' >/dev/null && break; sleep 0.2
done
inside curl -s http://127.0.0.1:9727/metrics | grep '^relvo7_up' || fail "the exporter does not serve pump3"
running relvo7-serve.service
running relvo7-record@pump3.service
serve_before=$(main_pid relvo7-serve.service) record_before=$(main_pid relvo7-record@pump3.service)

step "upgrade to a newer build"
inside sh -c 'DEBIAN_FRONTEND=noninteractive dpkg -i /trial/new/*.deb' | grep -E '^(Setting up)' || fail "the upgrade"
inside dpkg-query -W relvo7-tools
running relvo7-serve.service
running relvo7-record@pump3.service
[ "$(main_pid relvo7-serve.service)" != "$serve_before" ] || fail "relvo7-serve was not restarted"
[ "$(main_pid relvo7-record@pump3.service)" != "$record_before" ] || fail "relvo7-record@pump3 was not restarted"
for unit in relvo7-serve.service relvo7-record@pump3.service; do
  [ "$(inside stat -L -c %i "/proc/$(main_pid "$unit")/exe")" = "$(inside stat -c %i /usr/bin/relvo7ctl)" ] \
    || fail "$unit runs an old program"
done
echo "both restarted on the new /usr/bin/relvo7ctl (PIDs $serve_before -> $(main_pid relvo7-serve.service), $record_before -> $(main_pid relvo7-record@pump3.service))"
inside journalctl -u relvo7-record@pump3.service --no-pager -o cat | grep -v '^$' | tail -6 | sed 's/^/  /'

step "remove"
inside sh -c 'dpkg -r cpl-relvo7 relvo7-tools' | grep -E '^Removing' || fail "dpkg -r"
for unit in relvo7-serve.service relvo7-record@pump3.service; do
  state=$(inside systemctl is-active "$unit" || true)
  echo "$unit: $state"
  case "$state" in inactive|failed) ;; *) fail "$unit still $state after remove" ;; esac
done
pgrep -f -n "^/usr/bin/relvo7ctl" --ns "$pid1" >/dev/null && fail "a relvo7ctl still runs"
ls "$work/root/var/lib/relvo7/pump3/" | sed 's/^/  day files: /'

step "purge"
inside dpkg -P relvo7-tools | grep -E '^Purging' || fail "dpkg -P"
links=$(ls "$work/root/etc/systemd/system/multi-user.target.wants/" | grep relvo7 || true)
[ -z "$links" ] || fail "purge left the links $links"
echo "enable links: none left; /var/lib/relvo7/pump3: $(ls "$work/root/var/lib/relvo7/pump3/" | wc -l) file(s) kept"
[ -n "$(ls "$work/root/var/lib/relvo7/pump3/")" ] || fail "the recorded data is gone"
echo; echo "systemd trial: all steps pass"
