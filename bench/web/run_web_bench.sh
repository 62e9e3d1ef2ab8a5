#!/usr/bin/env bash
# The web server under load, side by side with nginx, in one run:
#  1. wrk, 16 keep-alive connections for 10 s: "update" on our server and a
#     static file of the same size on nginx (same basic login, private port
#     and config); requests per second and p99 latency of each.
#  2. The automation tick period measured while that load runs.
#  3. "id" requests (each waits 500 ms) beside the "update" load.
# Usage: bench/web/run_web_bench.sh [BUILD_DIR]   (needs wrk, nginx, curl)
set -euo pipefail
build=${1:-build}
server_bin="$build/bench/web/web_load_server"
for tool in wrk nginx curl python3 "$server_bin"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh, HA_WITH_TEST_SERVERS=1)"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
now_ms() { date +%s%3N; }
user=qorvtelbu pass=BenchAdmin1
auth="Authorization: Basic $(printf '%s:%s' "$user" "$pass" | base64)"

# Our server, with the cycle ticking.
port=$(free_port)
"$server_bin" "$port" "$work/web" 75 > "$work/ticks.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q '^listening' "$work/ticks.log" 2>/dev/null && break; sleep 0.1; done
sleep 1
curl -s -H "$auth" "http://127.0.0.1:$port/?update" > "$work/update.json"
size=$(stat -c %s "$work/update.json")

# nginx serving a file of the same size, with the same login.
nport=$(free_port)
mkdir -p "$work/nginx/root" "$work/nginx/tmp"
cp "$work/update.json" "$work/nginx/root/status.json"
printf '%s:{PLAIN}%s\n' "$user" "$pass" > "$work/nginx/htpasswd"
chmod -R a+rX "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$nport;
    root $work/nginx/root;
    default_type application/json;
    auth_basic "Corvane automation server";
    auth_basic_user_file $work/nginx/htpasswd;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx/start.log" &
pids+=($!)
for _ in $(seq 50); do curl -s -o /dev/null -H "$auth" "http://127.0.0.1:$nport/status.json" && break; sleep 0.1; done

# The load generator stands for clients on other machines: it yields to the
# program under test like the server's own workers do.
run_wrk() { nice -n 10 wrk -t2 -c16 -d10s --latency -H "$auth" "$1" > "$2"; }
rps() { awk '/Requests\/sec/ {print $2}' "$1"; }
p99() { awk '$1 == "99%" {print $2}' "$1"; }
non2xx() { awk '/Non-2xx/ {print $NF}' "$1"; }

# Tick statistics between two wall-clock times: mean period, the deviation
# from 100 ms (median, 99th percentile, largest) and the share within 10 ms.
ticks() {
  awk -v from="$1" -v to="$2" '$1 == "tick" && $2 >= from && $2 <= to {
      d = $3 - 100; if (d < 0) d = -d; dev[n++] = d; sum += $3; if (d > max) max = d; if (d <= 10) ok++ }
    END { if (n == 0) { print "no ticks"; exit }
          asort(dev); printf "%d ticks, mean %.2f ms, median deviation %.2f ms, p99 %.2f ms, max %.2f ms, within 10 ms: %.0f%%",
            n, sum / n, dev[int((n + 1) / 2)], dev[int(n * 0.99)], max, 100 * ok / n }' \
    "$work/ticks.log"
}

idle_from=$(now_ms); sleep 5; idle_to=$(now_ms)
load_from=$(now_ms); run_wrk "http://127.0.0.1:$port/?update" "$work/ours.txt"; load_to=$(now_ms)
run_wrk "http://127.0.0.1:$nport/status.json" "$work/nginx.txt"

# "id" beside the load: four clients switching relays back to back.
id_loop() {
  local end=$(( $(date +%s) + 11 ))
  while (( $(date +%s) < end )); do
    curl -s -o /dev/null -w '%{time_total}\n' -H "$auth" "http://127.0.0.1:$port/?id=Relay$1"
  done
}
for r in 1 2 3 4; do id_loop "$r" >> "$work/id_times.txt" & pids+=($!); done
sleep 0.5
run_wrk "http://127.0.0.1:$port/?update" "$work/ours_with_id.txt"
wait "${pids[@]:2}" 2>/dev/null || true

ours=$(rps "$work/ours.txt"); theirs=$(rps "$work/nginx.txt")
printf '\nWeb benchmark (wrk -t2 -c16 -d10s, keep-alive, basic login, %s-byte answer)\n' "$size"
printf '%-34s %12s %10s %8s\n' "" "requests/s" "p99" "non-2xx"
printf '%-34s %12s %10s %8s\n' "our server, ?update" "$ours" "$(p99 "$work/ours.txt")" "$(non2xx "$work/ours.txt")"
printf '%-34s %12s %10s %8s\n' "nginx, static file" "$theirs" "$(p99 "$work/nginx.txt")" "$(non2xx "$work/nginx.txt")"
printf '%-34s %12s %10s %8s\n' "our server, ?update beside ?id" "$(rps "$work/ours_with_id.txt")" \
  "$(p99 "$work/ours_with_id.txt")" "$(non2xx "$work/ours_with_id.txt")"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ours / nginx: %.0f%% (goal: at least 50%%)\n", 100 * a / b }'
echo "tick, idle:        $(ticks "$idle_from" "$idle_to")"
echo "tick, under load:  $(ticks "$load_from" "$load_to")"
sort -n "$work/id_times.txt" | awk '{ t[n++] = $1; s += $1 } END {
  if (n) printf "?id beside load:   %d answers, mean %.0f ms, max %.0f ms\n", n, 1000 * s / n, 1000 * t[n - 1] }'
# Other work on the machine stretches the tick as much as the load does.
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
