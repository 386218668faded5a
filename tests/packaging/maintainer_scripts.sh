#!/usr/bin/env bash
# What relvo7-tools' maintainer scripts ask of systemd, from the package as
# built: systemctl, deb-systemd-invoke, deb-systemd-helper and systemd-sysusers
# are stand-ins on PATH that write down their arguments, and the folder whose
# presence says "systemd runs" (/run/systemd/system) is a scratch one.
#   install: nothing started, nothing enabled
#   upgrade: relvo7-serve and every relvo7-record@ instance restarted if running, nothing stopped first
#   remove:  relvo7-serve and every relvo7-record@ instance stopped
#   purge:   the enable links of relvo7-serve and of the instances go, other links stay
# usage: maintainer_scripts.sh RELVO7_TOOLS_DEB
set -euo pipefail
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: maintainer scripts: $*" >&2; exit 1; }

dpkg-deb -e "$deb" "$scratch/control"
mkdir -p "$scratch/bin" "$scratch/systemd-running"
for tool in systemctl deb-systemd-invoke deb-systemd-helper systemd-sysusers; do
  cat > "$scratch/bin/$tool" <<FAKE
#!/bin/sh
echo "$tool \$*" >> "$scratch/calls"
# A fresh system: no unit was installed or enabled by the package before.
case "\$*" in *debian-installed*|*was-enabled*) exit 1 ;; esac
exit 0
FAKE
  chmod +x "$scratch/bin/$tool"
done
for script in postinst prerm postrm; do
  [ -f "$scratch/control/$script" ] || fail "no $script"
  sed "s|/run/systemd/system|$scratch/systemd-running|g" "$scratch/control/$script" > "$scratch/$script"
done

# run SCRIPT ARGS...: the calls it makes, one a line.
run() {
  : > "$scratch/calls"
  PATH="$scratch/bin:$PATH" sh -e "$scratch/$@" || fail "$* exits $?"
  cat "$scratch/calls"
}
expect() { # expect WHAT CALLS PATTERN: PATTERN (grep -E) is among CALLS
  grep -qE -- "$3" <<<"$2" || fail "$1: no call matching '$3' in:"$'\n'"$2"
}
refuse() { # refuse WHAT CALLS PATTERN: nothing in CALLS matches PATTERN
  ! grep -E -- "$3" <<<"$2" >/dev/null || fail "$1: unwanted call matching '$3' in:"$'\n'"$2"
}

calls=$(run postinst configure)
expect "install" "$calls" '^systemd-sysusers .*relvo7'
refuse "install" "$calls" 'start|stop|enable '

calls=$(run postinst configure 0.9.0)
expect "upgrade" "$calls" "^deb-systemd-invoke try-restart 'relvo7-serve.service'|^deb-systemd-invoke try-restart relvo7-serve.service"
expect "upgrade" "$calls" '^deb-systemd-invoke try-restart relvo7-record@\*\.service$'
refuse "upgrade" "$calls" ' (start|restart|stop|enable) '

for args in "upgrade 9.9.9" "failed-upgrade 9.9.9" "deconfigure"; do
  calls=$(run prerm $args)
  refuse "prerm $args" "$calls" ' stop '
done

calls=$(run prerm remove)
expect "remove" "$calls" '^deb-systemd-invoke stop relvo7-serve.service relvo7-record@\*\.service$'

root=$scratch/root
mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
for unit in relvo7-record@pump3.service relvo7-record@fan.service getty@tty1.service; do
  ln -s /lib/systemd/system/${unit%%@*}@.service "$root/etc/systemd/system/multi-user.target.wants/$unit"
done
calls=$(DPKG_ROOT=$root run postrm purge)
expect "purge" "$calls" '^deb-systemd-helper purge .*relvo7-serve.service'
left=$(cd "$root/etc/systemd/system/multi-user.target.wants" && ls)
[ "$left" = "getty@tty1.service" ] || fail "purge left the links: $left"
echo "maintainer scripts: install starts nothing, upgrade restarts what runs, remove stops, purge unlinks"
