#!/usr/bin/env bash
# P5 benchmark: builds bench_export, finds LibreOffice (or installs the Calc
# part without a desktop when run as root; the project itself does not need it)
# and runs the comparison. Usage: bench/export/run_p5.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
soffice="$(command -v soffice || command -v libreoffice || true)"
if [ -z "$soffice" ] && [ "$(id -u)" = "0" ]; then
  echo "Installing LibreOffice Calc (headless) for the comparison..."
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libreoffice-calc-nogui >/dev/null
  soffice="$(command -v soffice || true)"
fi
cmake --build "$build" --target bench_export >/dev/null
"$build/bin/bench_export" ${soffice:+"$soffice"}
