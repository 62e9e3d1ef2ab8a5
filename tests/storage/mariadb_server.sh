#!/usr/bin/env bash
# A private MariaDB server for the storage tests: data, socket and log under
# DIR, on a free loopback port, never the system's own instance.
#   mariadb_server.sh start DIR   initialises DIR, starts the server, writes DIR/port
#   mariadb_server.sh stop DIR    stops it and removes its data
#   mariadb_server.sh halt DIR    stops it and keeps its data (a server that died)
#   mariadb_server.sh resume DIR  starts a halted server again on the same port
# The test account is "ha_test" with a password full of characters that mean
# something in connection strings; DIR/password holds it.
set -euo pipefail
cmd=${1:?start or stop}
dir=$(realpath -m "${2:?folder}")
user=$(id -un)
password='p;w}d{=x'"'"'"1'

stop() {
  if [[ -f "$dir/mysqld.pid" ]]; then
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

answers() {
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot -e 'SELECT 1' >/dev/null 2>&1
}

# Starts the server on port $1; true once it answers.
launch() {
  local port=$1
  echo "$port" >"$dir/port.try"
  # ONLY_FULL_GROUP_BY as MySQL 8 has it, so the tests show the session drops it.
  /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$dir/mysqld.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --user="$user" --skip-log-bin --innodb-buffer-pool-size=32M --innodb-log-file-size=16M \
    --skip-name-resolve --max-connections=200 \
    --sql-mode=ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION \
    >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 300); do
    answers && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

case "$cmd" in
start)
  for tool in mariadbd mariadb-install-db mariadb; do
    if ! command -v "$tool" >/dev/null && [[ ! -x /usr/sbin/$tool ]]; then
      echo "MariaDB is not installed ($tool missing): install mariadb-server" >&2
      exit 1
    fi
  done
  stop
  rm -rf "$dir"
  mkdir -p "$dir/data" "$dir/tmp"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log" >&2; exit 1; }
  port=""
  for attempt in 1 2 3 4 5; do
    if launch "$(free_port)"; then
      port=$(cat "$dir/port.try")
      break
    fi
  done
  if [[ -z "$port" ]]; then
    echo "MariaDB did not start:" >&2
    tail -20 "$dir/error.log" >&2
    exit 1
  fi
  quoted=${password//\'/\'\'}
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER 'ha_test'@'127.0.0.1' IDENTIFIED BY '$quoted';
GRANT ALL PRIVILEGES ON *.* TO 'ha_test'@'127.0.0.1';
SQL
  printf '%s' "$password" >"$dir/password"
  echo "$port" >"$dir/port"
  echo "MariaDB on 127.0.0.1:$port (data in $dir)"
  ;;
stop)
  stop
  rm -rf "$dir"
  ;;
halt)
  stop
  ;;
resume)
  launch "$(cat "$dir/port")" || { echo "MariaDB did not start again:" >&2; tail -20 "$dir/error.log" >&2; exit 1; }
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
