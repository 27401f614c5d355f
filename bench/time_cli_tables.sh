#!/usr/bin/env bash
# Whole-process timing of `korvane table 53b` and `korvane table 54b` run one after the other,
# as a user holding the program against the printed tables would. Prints the median of N runs.
# Usage: bench/time_cli_tables.sh [KORVANE_BINARY] [RUNS]
set -euo pipefail
korvane="${1:-build/release/src/cli/korvane}"
runs="${2:-21}"
times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$korvane" table 53b >/dev/null
  "$korvane" table 54b >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
printf 'korvane table 53b + 54b: median %d.%03d ms over %d runs\n' \
  $((median / 1000)) $((median % 1000)) "$runs"
