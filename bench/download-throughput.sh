#!/usr/bin/env bash
# FileDownloader against the curl command line: both fetch the same 256 MiB file from a
# throw-away nginx on 127.0.0.1 in one run. Prints both throughputs, their ratio (target: at
# least 0.80) and the downloader's peak memory for a 16 MiB and a 256 MiB file, which should
# be about the same.
#
#   bench/download-throughput.sh [build folder]   (default: build)
set -euo pipefail

build=${1:-build}
bench="$build/bench/DownloadBench"
nginx=/usr/sbin/nginx
runs=5
# Loopback traffic must not go through a proxy of the environment.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target DownloadBench)" >&2; exit 1; }
[ -x "$nginx" ] || { echo "nginx is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-bench-XXXXXX")
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/out"
head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/www/big.bin"
head -c $((16 * 1024 * 1024)) /dev/urandom > "$work/www/small.bin"

# Its own prefix, configuration and logs; a few ports are tried in case one is taken.
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  cat > "$work/nginx.conf" <<CONF
user root;
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
  "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/small.bin" && break 2
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
[ -n "$nginx_pid" ] || { echo "nginx did not start:" >&2; cat "$work/error.log" >&2; exit 1; }
url="http://127.0.0.1:$port"

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

measure_curl() {
  rm -f "$work/out/"*; sync
  curl -s -H "Range: bytes=0-" -o "$work/out/curl.bin" -w '%{speed_download}' "$url/big.bin"
}
measure_ours() {
  rm -f "$work/out/"*; sync
  "$bench" "$url/big.bin" "$work/out/ours.bin" | field bytes_per_second
}

# Each run flushes the previous file first and the order alternates, so neither side pays
# for the other's write-back.
best_curl=0
best_ours=0
for run in $(seq $runs); do
  if [ $((run % 2)) -eq 1 ]; then c=$(measure_curl); o=$(measure_ours)
  else o=$(measure_ours); c=$(measure_curl); fi
  echo "run $run: curl $(awk "BEGIN{printf \"%.1f\", $c/1048576}") MiB/s, FileDownloader $(awk "BEGIN{printf \"%.1f\", $o/1048576}") MiB/s"
  best_curl=$(awk "BEGIN{print ($c > $best_curl) ? $c : $best_curl}")
  best_ours=$(awk "BEGIN{print ($o > $best_ours) ? $o : $best_ours}")
done
rm -f "$work/out/"*

small_rss=$("$bench" "$url/small.bin" "$work/out/small.bin" | field peak_rss_kib)
big_rss=$("$bench" "$url/big.bin" "$work/out/big.bin" | field peak_rss_kib)

echo "best of $runs, 256 MiB over loopback:"
awk "BEGIN{printf \"  curl command line: %.1f MiB/s\n  FileDownloader:    %.1f MiB/s\n  ratio: %.2f (target >= 0.80)\n\", $best_curl/1048576, $best_ours/1048576, $best_ours/$best_curl}"
echo "  FileDownloader peak memory: ${small_rss} KiB for 16 MiB, ${big_rss} KiB for 256 MiB"
