#!/bin/sh
# Starts or stops the private PostgreSQL server of the publish tests: a new cluster in a
# temporary folder, reached only through a Unix socket in that folder (no TCP port). PostgreSQL
# refuses to run as root, so under root the server runs as "nobody".
#   pg_server.sh start|stop BINDIR STATEFILE
# STATEFILE receives the folder, where the tests find the socket.
set -eu
action=$1 bindir=$2 state=$3
run=""
if [ "$(id -u)" -eq 0 ]; then run="runuser -u nobody --"; fi

stop() {
  [ -f "$state" ] || return 0
  dir=$(cat "$state")
  $run "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir" "$state"
}

case $action in
start)
  stop
  dir=$(mktemp -d "${TMPDIR:-/tmp}/korvane-pg.XXXXXX")
  # The superuser's password, known to the tests (PGPASSWORD); a wrong one must be refused.
  printf 'korvane-test\n' >"$dir/password"
  if [ -n "$run" ]; then chown -R nobody "$dir"; fi
  $run "$bindir/initdb" -D "$dir/data" -U korvane_admin --auth=scram-sha-256 \
    --pwfile="$dir/password" -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1
  $run "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off" start >/dev/null
  echo "$dir" >"$state"
  ;;
stop) stop ;;
esac
