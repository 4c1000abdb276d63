#!/usr/bin/env bash
# What a whole update costs, against the network's own cost. Releases of N INI components of
# 16 KiB each are published with velmarin-publish and served by one nginx on 127.0.0.1 (kill
# switch and patch notes, main server, four checksum mirrors). Velmarin.exe --unattended then
# brings an install up to date and is compared, in the same run, with one curl process that
# makes the same requests in the same order over kept-alive connections: the kill switch, the
# patch notes, the main server's "Pass" and update file, then per component the component,
# a mirror's "Pass" and that mirror's manifest copy. Prints, with the targets:
#
#   - the first update (all out of date) of 1,000 and 2,000 components, each against curl,
#     in wall time and in processor time (user + system, less disturbed by other work on the
#     machine), and what the launcher takes above its fixed start (the check of a current
#     11-component install: process start, the window's 250 ms timer, the first fetches);
#   - the cost per component at both sizes, and their ratio;
#   - the check of a current 1,000-component install, against a current 11-component one;
#   - the walk of a current install of 50,000 small components;
#   - the launcher's peak memory during both first updates, and their ratio;
#   - the connections the launcher opened, against the requests it made.
#
#   bench/update-cost.sh [build folder] [runs] [reference build folder]   (defaults: build, 3)
#
# With a reference build (an earlier Velmarin.exe below src/app/ of that folder), the walk
# is timed with both launchers in turn and their ratio printed. Every figure is the best of
# its runs: the machine may be busy with other work.
set -euo pipefail
# shellcheck source=../scripts/lib/release-servers.sh
source "$(dirname "$0")/../scripts/lib/release-servers.sh"

build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
launcher="$build/src/app/Velmarin.exe"
reference=${3:+$(cd "$3" && pwd)/src/app/Velmarin.exe}
publish="$build/tools/velmarin-publish"
nginx=/usr/sbin/nginx
component_size=16384
walk_sections=50000
# Loopback traffic must not go through a proxy of the environment.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
for program in "$launcher" "$publish" ${reference:+"$reference"}; do
  [ -x "$program" ] || { echo "build $program first (cmake --build ${1:-build} --target Velmarin.exe velmarin-publish)" >&2; exit 1; }
done
[ -x "$nginx" ] || { echo "nginx is not installed (scripts/setup.sh)" >&2; exit 1; }
command -v curl >/dev/null && command -v python3 >/dev/null && [ -x /usr/bin/time ] ||
  { echo "curl, python3 and /usr/bin/time are needed (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-update-cost-XXXXXX")
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- serving --------------------------------------------------------------------------------

fail() {
  echo "update-cost: $*" >&2
  exit 1
}
choose_ports
web="$work/web" server="$work/server"
mkdir -p "$web/client/patchnotes" "$server" "$work/nginx/logs"
printf 'Pass' >"$web/check.dat"
printf '<html><body>Patch notes</body></html>' >"$web/client/patchnotes/patchnotes.xml"

write_deployment "$work/deployment.ini" bench

# The served release is swapped below nginx's feet: each release is published into its own
# folder and the server root is a symbolic link to it.
{
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  cat <<EOF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 256; }
http {
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  log_format cost '\$connection \$uri';
  access_log $work/nginx/logs/access.log cost buffer=256k flush=1s;
EOF
  nginx_temp_paths "$work/nginx"
  cat <<EOF
  server { listen 127.0.0.1:$web_port; root $web; }
  server { listen 127.0.0.1:$main_port; root $server/current; }
EOF
  for i in 0 1 2 3; do
    echo "  server { listen 127.0.0.1:${mirror_ports[$i]}; root $server/current/mirror$((i + 1)); }"
  done
  echo "}"
} >"$work/nginx/nginx.conf"
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$web_port/check.dat" && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$work/nginx/logs/error.log" >&2; exit 1; }
  sleep 0.1
done

# --- releases and installs ------------------------------------------------------------------

# A release folder of N INI components Data/CompNNNNN.ini of SIZE bytes each (version 2), its
# description for velmarin-publish, and the published server files.
make_release() { # NAME N SIZE
  local dir="$work/releases/$1"
  mkdir -p "$dir/files/Data"
  python3 - "$dir" "$2" "$3" <<'PY'
import sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
head = b"[Version]\r\nVersion=2\r\n"
filler = b"\r\n[Filler]\r\n"
line = b"Line=" + b"velmarin " * 7 + b"\r\n"
with open(folder + "/description.ini", "w") as description:
    description.write("[Assets]\n")
    for i in range(1, count + 1):
        name = "Comp%05d.ini" % i
        body = head
        if size > len(head):
            body += filler
            while len(body) + len(line) <= size:
                body += line
            body += b"#" * (size - len(body))
        with open(folder + "/files/Data/" + name, "wb") as out:
            out.write(body)
        description.write("\n[%s]\nDestination=%%INSTALLPATH%%\\Data\nCompressed=false\n" % name)
PY
  "$publish" --deployment "$work/deployment.ini" build --release "$dir/files" \
    --description "$dir/description.ini" --out "$dir/server" \
    --mirror-folder mirror1 --mirror-folder mirror2 --mirror-folder mirror3 \
    --mirror-folder mirror4 >/dev/null
}

serve() { # NAME
  ln -sfn "$work/releases/$1/server" "$server/current"
}

# An install with the launcher, a stand-in client and the global settings; the release's
# components are copied in when the install should be current.
lay_out_install() { # NAME current|outdated
  local install="$work/install"
  rm -rf "$install" "$work/home"
  mkdir -p "$install/Data" "$work/home/data/Velmarin/Profiles" "$work/home/data/Velmarin/Temp Data" \
    "$work/home/config" "$work/home/runtime"
  chmod 700 "$work/home/runtime"
  cp "$launcher" "$install/Velmarin.exe"
  cp /bin/true "$install/Radirudu-VE.exe"
  printf '[Startup Options]\r\nRS_Exe_Name=Radirudu-VE\r\nHost=Main Server\r\n' \
    >"$install/Data/GlobalSettings.ini"
  [ "$2" = current ] && cp -r "$work/releases/$1/files/Data/." "$install/Data/"
  return 0
}

# --- measuring ------------------------------------------------------------------------------

# Runs the launcher once; prints its wall time in seconds, its peak memory in KiB and its
# processor time in seconds.
run_launcher() {
  local start end
  start=$(date +%s%N)
  env VELMARIN_DEPLOYMENT="$work/deployment.ini" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime" \
    /usr/bin/time -f '%M %U %S' -o "$work/rss.txt" \
    timeout 600 "$work/install/Velmarin.exe" --unattended 2>"$work/messages.txt" ||
    { echo "the launcher failed:" >&2; cat "$work/messages.txt" >&2; exit 1; }
  end=$(date +%s%N)
  read -r rss user system <"$work/rss.txt"
  echo "$(awk "BEGIN{printf \"%.4f\", ($end - $start) / 1e9}") $rss $(awk "BEGIN{print $user + $system}")"
}

# Checks that the last run left the install equal to the release.
check_install() { # NAME
  if diff -rq "$work/releases/$1/files/Data" "$work/install/Data" | grep -v GlobalSettings.ini; then
    echo "the install differs from the release $1" >&2
    exit 1
  fi
}

# One curl process that makes the requests the first update makes, in its order: the kill
# switch and the patch notes, the main server's check and update file, then per component
# the component, a mirror's check and its manifest copy (each from a mirror other than the
# last one). Prints its wall time and its processor time in seconds.
curl_peer() { # NAME N
  local list="$work/curl.cfg" out="$work/curl-out"
  rm -rf "$out"
  mkdir -p "$out"
  python3 - "$2" "$web_port" "$main_port" "${mirror_ports[@]}" "$out" >"$list" <<'PY'
import sys
count, web, main, mirrors, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:8], sys.argv[8]
def fetch(url, output="/dev/null"):
    print('url = "%s"' % url)
    print('output = "%s"' % output)
fetch("http://127.0.0.1:%s/check.dat" % web)
fetch("http://127.0.0.1:%s/client/patchnotes/patchnotes.xml" % web)
fetch("http://127.0.0.1:%s/check.dat" % main)
fetch("http://127.0.0.1:%s/Update.ini" % main)
for i in range(1, count + 1):
    name = "Comp%05d.ini" % i
    fetch("http://127.0.0.1:%s/%s" % (main, name), "%s/%s" % (out, name))
    fetch("http://127.0.0.1:%s//check.dat" % mirrors[i % 4])
    fetch("http://127.0.0.1:%s//Update.ini" % mirrors[i % 4])
PY
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S' -o "$work/curl-time.txt" curl -s -f -K "$list"
  end=$(date +%s%N)
  read -r user system <"$work/curl-time.txt"
  echo "$(awk "BEGIN{printf \"%.4f\", ($end - $start) / 1e9}") $(awk "BEGIN{print $user + $system}")"
}

# nginx reopens its log on USR1, which writes out what it holds in its buffer.
flush_log() {
  kill -USR1 "$nginx_pid"
  sleep 0.2
}
# Requests and distinct connections nginx saw since the log was last cleared.
connections() {
  flush_log
  awk '{ n++; c[$1] = 1 } END { printf "%d requests over %d connections", n, length(c) }' \
    "$work/nginx/logs/access.log"
}
clear_log() {
  flush_log
  : >"$work/nginx/logs/access.log"
}

best() { sort -g | head -n 1; }
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

# --- the runs -------------------------------------------------------------------------------

echo "== Publishing releases (components of $component_size bytes)"
for n in 11 1000 2000; do make_release "n$n" "$n" "$component_size"; done
make_release "walk" "$walk_sections" 0
echo "  done"

declare -A update_time update_rss update_cpu curl_time curl_cpu
for n in 1000 2000; do
  echo "== First update of $n components, best of $runs"
  serve "n$n"
  times=() rss=() cpu=() peer=() peer_cpu=()
  for run in $(seq "$runs"); do
    lay_out_install "n$n" outdated
    clear_log
    result=$(run_launcher)
    read -r t m p <<<"$result"
    check_install "n$n"
    [ "$run" -eq 1 ] && echo "  launcher: $(connections)"
    read -r c cp <<<"$(curl_peer "n$n" "$n")"
    echo "  run $run: launcher ${t} s (processor ${p} s, peak ${m} KiB), curl ${c} s (processor ${cp} s)"
    times+=("$t") rss+=("$m") cpu+=("$p") peer+=("$c") peer_cpu+=("$cp")
  done
  update_time[$n]=$(printf '%s\n' "${times[@]}" | best)
  update_rss[$n]=$(printf '%s\n' "${rss[@]}" | best)
  update_cpu[$n]=$(printf '%s\n' "${cpu[@]}" | best)
  curl_time[$n]=$(printf '%s\n' "${peer[@]}" | best)
  curl_cpu[$n]=$(printf '%s\n' "${peer_cpu[@]}" | best)
done

declare -A check_time
for n in 11 1000; do
  serve "n$n"
  lay_out_install "n$n" current
  times=()
  for _ in $(seq $((runs + 2))); do
    read -r t _ <<<"$(run_launcher)"
    times+=("$t")
  done
  check_time[$n]=$(printf '%s\n' "${times[@]}" | best)
done

echo "== Walk of a current install of $walk_sections components"
serve walk
# The reference launcher, when given, runs in turn with this one, so both see the same load.
lay_out_install walk current
walk_times=() reference_times=()
for _ in 1 2; do
  cp "$launcher" "$work/install/Velmarin.exe"
  read -r t _ <<<"$(run_launcher)"
  walk_times+=("$t")
  if [ -n "$reference" ]; then
    cp "$reference" "$work/install/Velmarin.exe"
    read -r t _ <<<"$(run_launcher)"
    reference_times+=("$t")
  fi
done
walk=$(printf '%s\n' "${walk_times[@]}" | best)
[ -n "$reference" ] && reference_walk=$(printf '%s\n' "${reference_times[@]}" | best)

per1000=$(awk "BEGIN{printf \"%.3f\", ${update_time[1000]} / 1000 * 1000}")
per2000=$(awk "BEGIN{printf \"%.3f\", ${update_time[2000]} / 2000 * 1000}")
check_extra=$(awk "BEGIN{printf \"%.0f\", (${check_time[1000]} - ${check_time[11]}) * 1000}")

echo
echo "== Results (best of each)"
for n in 1000 2000; do
  target=
  if [ "$n" -eq 1000 ]; then target=" (target <= 2)"; fi
  above=$(awk "BEGIN{printf \"%.3f\", ${update_time[$n]} - ${check_time[11]}}")
  printf '  first update, %5d components:  %7.3f s, curl %6.3f s, ratio %s%s\n' "$n" \
    "${update_time[$n]}" "${curl_time[$n]}" "$(ratio "${update_time[$n]}" "${curl_time[$n]}")" "$target"
  printf '    processor time:                %7.3f s, curl %6.3f s, ratio %s\n' \
    "${update_cpu[$n]}" "${curl_cpu[$n]}" "$(ratio "${update_cpu[$n]}" "${curl_cpu[$n]}")"
  printf '    above the fixed start:         %7.3f s, ratio %s\n' "$above" \
    "$(ratio "$above" "${curl_time[$n]}")"
done
printf '  per component:                   %s ms at 1,000, %s ms at 2,000, ratio %s (target <= 1.2)\n' \
  "$per1000" "$per2000" "$(ratio "$per2000" "$per1000")"
printf '  check of a current install:      %7.3f s for 11, %6.3f s for 1,000: %s ms more (target <= 60)\n' \
  "${check_time[11]}" "${check_time[1000]}" "$check_extra"
printf '  walk of %d current sections:  %7.3f s, %s us per section (target: a quarter of the time before)\n' \
  "$walk_sections" "$walk" "$(awk "BEGIN{printf \"%.1f\", $walk / $walk_sections * 1e6}")"
if [ -n "$reference" ]; then
  printf '  walk with the reference launcher: %7.3f s, ratio %s (target <= 0.25)\n' \
    "$reference_walk" "$(ratio "$walk" "$reference_walk")"
fi
printf '  peak memory of the first update: %s KiB at 1,000, %s KiB at 2,000, ratio %s (target <= 1.5)\n' \
  "${update_rss[1000]}" "${update_rss[2000]}" "$(ratio "${update_rss[2000]}" "${update_rss[1000]}")"
