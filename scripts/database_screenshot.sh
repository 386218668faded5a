#!/usr/bin/env bash
# A picture of the database dialog: records a full day of the simulated
# relay's demo with the real recorder (bench/chart/make_demo_day, a sample
# every 5 s, a few minutes), then runs the real program (cpl_relvo7 -demo)
# under Xvfb, which opens that day in "Baza danych RELVO-7" with three
# channels around an alarm and saves the window's picture.
#   scripts/database_screenshot.sh [build-dir] [out.png] [alarm-row]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/database.png}
alarm=${3:-12}

cmake --build "$build" --target cpl_relvo7 make_demo_day -j2
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

# A throw-away home, so not even Qt's own caches touch the user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data/relvo_db" "$home/runtime"
chmod 700 "$home/runtime"
"$build/bin/make_demo_day" "$home/data/relvo_db" 5

XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
RELVO7_DATA_DIR="$home/data" RELVO7_DATABASE_SCREENSHOT="$out" RELVO7_DATABASE_SCREENSHOT_DELAY_MS=4000 \
RELVO7_DATABASE_SCREENSHOT_ALARM="$alarm" \
RELVO7_SCREENSHOT="$home/panel.png" RELVO7_SCREENSHOT_DELAY_MS=9000 \
  timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/cpl_relvo7" -demo
ls -l "$out"
