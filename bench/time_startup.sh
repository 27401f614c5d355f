#!/usr/bin/env bash
# Whole-process timing of the desktop program from its start to its first painted frame, with an
# empty data folder and with the large demo site (40 tanks, 10 years, 2 dips a day) imported.
# It runs startup_probe, the program's own start that ends after that frame, so each time also
# holds its exit. Needs a display: run it under xvfb-run. Prints the median of N runs of each.
# Usage: xvfb-run -a bench/time_startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-build/release}"
runs="${2:-11}"
program="$build/bench/startup_probe"
korvane="$build/src/cli/korvane"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_ms() { # label data_home
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    XDG_DATA_HOME="$2" "$program" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  printf '%s: median %d.%03d ms over %d runs\n' "$1" $((median / 1000)) $((median % 1000)) "$runs"
}

mkdir -p "$work/empty" "$work/large"
median_ms "start to first frame, empty store" "$work/empty"
"$korvane" demo --tanks 40 --years 10 --per-day 2 --out "$work/demo.kvbak" >/dev/null
XDG_DATA_HOME="$work/large" "$korvane" data import "$work/demo.kvbak" >/dev/null
median_ms "start to first frame, large demo store" "$work/large"
