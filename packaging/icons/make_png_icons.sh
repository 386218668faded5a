#!/usr/bin/env bash
# Draws the program's menu icon (the windows' icon, resources/icons/app.svg)
# at the hicolor theme's usual PNG sizes. The PNGs are kept in the repository;
# run this again after the SVG changes (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
svg=../../resources/icons/app.svg
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png "$svg" --output "$size.png"
done
