#!/usr/bin/env bash
# Builds libFuzzer targets with clang (AddressSanitizer + UndefinedBehavior-
# Sanitizer, coverage for all code) in build-fuzz, and runs them.
#   scripts/fuzz.sh TARGET [RUNS]      one target, e.g. scripts/fuzz.sh fuzz_link_reply 2000000
#   scripts/fuzz.sh --all SECONDS      every target in turn, SECONDS each (e.g. --all 600 overnight)
# The corpus of a target grows in fuzz-corpus/TARGET and is kept between runs;
# tests/fuzz/seeds/TARGET, when it exists, seeds it, and tests/fuzz/dicts/TARGET.dict
# is its dictionary. A crash input is written as fuzz-corpus/TARGET-crash-...
# and --all goes on with the next target, then names the ones that failed.
# RELVO7_FUZZ_ONLY overrides the folders configured.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/fuzz.sh TARGET [RUNS] | scripts/fuzz.sh --all SECONDS"
first=${1:?$usage}
only=${RELVO7_FUZZ_ONLY:-"linklib;params;sim;settings;widgets;history;panel;journal;app;cli;tests;fuzz"}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELVO7_SANITIZE=address \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DRELVO7_ONLY="$only" >/dev/null

# Every target the fuzzing build configured (relvo7_add_fuzzer in tests/fuzz).
targets() {
  ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony$/\1/p' | sort -u
}

# One target: its corpus, seeds and dictionary; a limit such as -runs=N or -max_total_time=S.
run() {
  local target=$1 limit=$2
  local corpus=fuzz-corpus/$target
  mkdir -p "$corpus"
  local dirs=("$corpus") options=("$limit" -print_final_stats=1 -artifact_prefix="fuzz-corpus/$target-")
  [ -d "tests/fuzz/seeds/$target" ] && dirs+=("tests/fuzz/seeds/$target")
  [ -f "tests/fuzz/dicts/$target.dict" ] && options+=("-dict=tests/fuzz/dicts/$target.dict")
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "build-fuzz/bin/$target" "${options[@]}" "${dirs[@]}"
}

if [ "$first" = "--all" ]; then
  seconds=${2:?$usage}
  mapfile -t all < <(targets)
  [ ${#all[@]} -gt 0 ] || { echo "no fuzz targets configured in build-fuzz" >&2; exit 1; }
  cmake --build build-fuzz -j2 --target "${all[@]}"
  failed=()
  for target in "${all[@]}"; do
    echo "== $target: $seconds s (corpus fuzz-corpus/$target)"
    run "$target" -max_total_time="$seconds" || failed+=("$target")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]} (inputs in fuzz-corpus/TARGET-crash-*)" >&2
    exit 1
  fi
  echo "all ${#all[@]} targets ran $seconds s each without a finding"
  exit 0
fi

runs=${2:-100000}
cmake --build build-fuzz -j2 --target "$first"
run "$first" -runs="$runs"
