#!/usr/bin/env bash
# A picture of the database dialog: runs the real program's demo
# (cpl_relvo7 -demo) under Xvfb; its throw-away database gets yesterday, a full
# day of the simulated relay at 1 s made in the background by
# `relvo7ctl db demo-day`, which the program opens in "Baza danych RELVO-7"
# with three channels around an alarm before saving the window's picture.
#   scripts/database_screenshot.sh [build-dir] [out.png] [alarm-row]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/database.png}
alarm=${3:-12}

cmake --build "$build" --target cpl_relvo7 relvo7ctl -j2
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

# A throw-away home, so not even Qt's own caches touch the user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"

XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
RELVO7_DATA_DIR="$home/data" RELVO7_DATABASE_SCREENSHOT="$out" RELVO7_DATABASE_SCREENSHOT_DELAY_MS=25000 \
RELVO7_DATABASE_SCREENSHOT_ALARM="$alarm" \
RELVO7_SCREENSHOT="$home/panel.png" RELVO7_SCREENSHOT_DELAY_MS=30000 \
  timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/cpl_relvo7" -demo
ls -l "$out"
