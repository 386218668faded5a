#!/usr/bin/env bash
# A short run of one fuzz target in the suite:
#   smoke.sh FUZZER SCRATCH SECONDS SEEDS
# SCRATCH is emptied and takes what libFuzzer finds (and any crash input);
# SEEDS is read only, and may be missing (the target then starts from nothing).
# A dictionary beside the seeds (tests/fuzz/dicts/NAME.dict for seeds/NAME) is given too.
set -euo pipefail
fuzzer=$1 scratch=$2 seconds=$3 seeds=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
dirs=("$scratch/corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
dict=$(dirname "$seeds")/../dicts/$(basename "$seeds").dict
options=()
[ -f "$dict" ] && options+=("-dict=$dict")
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "${options[@]}" "${dirs[@]}"
