#!/bin/sh
# Starts or stops the private PostgreSQL server of the publish tests: a new cluster in a
# temporary folder, reached through a Unix socket in that folder. PostgreSQL refuses to run as
# root, so under root the server runs as "nobody".
#   pg_server.sh start|stop BINDIR STATEFILE [tls]
# STATEFILE receives the folder, where the tests find the socket. With "tls" the server also
# listens on 127.0.0.1, on a free port written to the folder's file "port", with TLS on: its
# certificate, for the address 127.0.0.1, is signed by a CA made for the run, whose certificate
# is the folder's ca.crt (for sslmode=verify-full).
set -eu
action=$1 bindir=$2 state=$3 mode=${4:-}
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
  options="-c unix_socket_directories='$dir' -c fsync=off"
  listen=""
  if [ "$mode" = tls ]; then
    port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
    echo "$port" >"$dir/port"
    key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
    openssl req -x509 $key -keyout "$dir/ca.key" -out "$dir/ca.crt" -days 2 \
      -subj "/CN=Korvane test CA" 2>/dev/null
    openssl req $key -keyout "$dir/server.key" -out "$dir/server.csr" \
      -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\n' >"$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" \
      -CAcreateserial -days 2 -extfile "$dir/server.ext" -out "$dir/server.crt" 2>/dev/null
    chmod 600 "$dir/server.key"
    listen=127.0.0.1
    options="$options -c port=$port -c ssl=on"
    options="$options -c ssl_cert_file='$dir/server.crt' -c ssl_key_file='$dir/server.key'"
  fi
  if [ -n "$run" ]; then chown -R nobody "$dir"; fi
  $run "$bindir/initdb" -D "$dir/data" -U korvane_admin --auth=scram-sha-256 \
    --pwfile="$dir/password" -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1
  $run "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='$listen' $options" start >/dev/null
  echo "$dir" >"$state"
  ;;
stop) stop ;;
esac
