#!/usr/bin/env bash
# Time and peak memory of `korvane publish` for the large demo site (40 tanks, 10 years, 2 dip
# rounds a day): the first publish into an empty database, a publish of the same data again, and
# one after a new dip round. The database is a private PostgreSQL server in a temporary folder
# (tests/publish/pg_server.sh), stopped at the end.
# Usage: bench/time_publish.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build/ci}"
korvane="$build/src/cli/korvane"
root="$(cd "$(dirname "$0")/.." && pwd)"
bindir="$(dirname "$(ls -d /usr/lib/postgresql/*/bin/initdb | sort -V | tail -n 1)")"
work="$(mktemp -d)"
state="$work/server"
trap 'sh "$root/tests/publish/pg_server.sh" stop "$bindir" "$state"; rm -rf "$work"' EXIT

sh "$root/tests/publish/pg_server.sh" start "$bindir" "$state"
export PGPASSWORD=korvane-test
to="host=$(cat "$state") user=korvane_admin dbname=postgres"

"$korvane" demo --tanks 40 --years 10 --per-day 2 --out "$work/site.kvbak"
"$korvane" data import "$work/site.kvbak" --data-dir "$work/data"
"$korvane" publish --init-schema --to "$to"

timed() {
  echo "== $1"
  /usr/bin/time -f "%e s elapsed, %U s user, %M KB peak" \
    "$korvane" publish --data-dir "$work/data" --to "$to"
}
timed "first publish"
timed "same data again"
"$build/bench/add_round" "$work/data"
timed "after one new round"
