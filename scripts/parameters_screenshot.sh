#!/usr/bin/env bash
# A picture of the parameters dialog: runs the real program (cpl_relvo7 -demo,
# the panel connected to the simulated relay) under Xvfb, presses "Parametry
# RELVO", lets the dialog read the relay, types a new value for one setting
# (shown bold red, its description below) and saves the dialog's picture.
#   scripts/parameters_screenshot.sh [build-dir] [out.png] [register=value]
# Defaults: build, docs/parameters.png, 150=1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/parameters.png}
edit=${3:-150=1}

cmake --build "$build" --target cpl_relvo7 -j2
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

# A throw-away home, so not even Qt's own caches touch the user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"

XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
RELVO7_DATA_DIR="$home/data" RELVO7_PARAMS_PRESS_MS=4000 RELVO7_PARAMS_EDIT="$edit" RELVO7_PARAMS_SHOT="$out" \
RELVO7_SCREENSHOT="$home/panel.png" RELVO7_SCREENSHOT_DELAY_MS=12000 \
  timeout 120 xvfb-run -a -s "-screen 0 1440x900x24" "$build/bin/cpl_relvo7" -demo
ls -l "$out"
