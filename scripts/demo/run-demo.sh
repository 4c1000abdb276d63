#!/usr/bin/env bash
# The demo's core, on an existing build: publishes a sample release with velmarin-publish,
# serves it from one nginx on 127.0.0.1, and runs the installed Velmarin.exe against it.
#
#   run-demo.sh BUILD_DIR WORKDIR [--window | --unattended] [--windows WINDOWS_BUILD_DIR]
#
# Without a mode the launcher shows its window when a display is there (DISPLAY), otherwise
# it runs --unattended. WORKDIR keeps the sample install between runs: the first run brings
# an older install up to date, a second run finds everything current and downloads nothing.
# The launcher's data and settings folders point into WORKDIR, so the user's own stay as
# they are.
#
# With --windows the release holds the Windows build's programs and a Windows stand-in client,
# and the Windows Velmarin.exe runs under Wine in a prefix kept in WORKDIR/wine: the install
# is its C:\Program Files\Velmarin, the data folder its C:\ProgramData\Velmarin, the settings
# its registry. BUILD_DIR still gives velmarin-publish, which runs on Linux.
#
# Exit status 0 when the launcher started the client and left the install equal to the
# release, and, when the install was already current, downloaded nothing.
set -euo pipefail

demo_sources=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/release-servers.sh
source "$demo_sources/../lib/release-servers.sh"

usage() {
  echo "usage: $0 BUILD_DIR WORKDIR [--window | --unattended] [--windows WINDOWS_BUILD_DIR]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
shift 2
mode= windows_build=
while [ $# -gt 0 ]; do
  case "$1" in
    --window | --unattended) mode=$1 ;;
    --windows)
      [ $# -ge 2 ] || usage
      windows_build=$(cd "$2" && pwd)
      shift
      ;;
    *) usage ;;
  esac
  shift
done
if [ -z "$mode" ]; then
  if [ -n "${DISPLAY:-}" ]; then mode=--window; else mode=--unattended; fi
fi

# The Windows demo runs whole inside its kept prefix: the install lives on the prefix's
# drive C:, and the prefix's server stays up for the launcher, the patcher and the client.
# The mode is settled first, as the prefix's run brings a hidden display of its own.
if [ -n "$windows_build" ] && [ "${WINEPREFIX:-}" != "$work/wine" ]; then
  exec bash "$demo_sources/../wine-run.sh" --prefix "$work/wine" \
    bash "$demo_sources/run-demo.sh" "$build_dir" "$work" "$mode" --windows "$windows_build"
fi

release="$work/release"   # the release folder, laid out like an install
server="$work/server"     # what velmarin-publish writes: main server and mirror folders
web="$work/web"           # kill switch and patch notes
data_home="$work/home/data"
config_home="$work/home/config"
runtime_dir="$work/home/runtime"
nginx_dir="$work/nginx"
if [ -n "$windows_build" ]; then
  install_windows='C:\Program Files\Velmarin'
  install="$WINEPREFIX/drive_c/Program Files/Velmarin" # the sample install, kept between runs
  app_data="$WINEPREFIX/drive_c/ProgramData/Velmarin"
else
  install="$work/install" # the sample install, kept between runs
  app_data="$data_home/Velmarin"
fi

say() { printf '\n== %s\n' "$*"; }
fail() {
  echo "demo: $*" >&2
  exit 1
}

# --- the programs ---------------------------------------------------------------------------

# The programs are in src/app/ and tools/ of a build; other folders hold test launchers of
# other versions and the installer's copies.
find_built() { # NAME [BUILD_DIR]
  local path dir=${2:-$build_dir}
  for path in "$dir/src/app/$1" "$dir/tools/$1"; do
    [ -f "$path" ] && [ -x "$path" ] && { echo "$path"; return; }
  done
  fail "$1 is not in $dir; build the project first"
}

# Compiled only when missing or older than their source, so a second run starts at once.
compile() { # OUTPUT SOURCE [OPTION...]
  local output=$1 source=$2
  shift 2
  if [ ! -x "$output" ] || [ "$source" -nt "$output" ]; then
    g++ -std=c++20 -O1 -Wall -Wextra -Werror -o "$output" "$source" "$@"
  fi
}

# The stand-in client of the Windows demo, with its version resource.
compile_windows_client() { # OUTPUT VERSION_DEFINE...
  local output=$1 source="$demo_sources/stand-in-client.cpp" resource="$demo_sources/stand-in-client.rc"
  shift
  if [ ! -x "$output" ] || [ "$source" -nt "$output" ] || [ "$resource" -nt "$output" ]; then
    x86_64-w64-mingw32-windres "$@" -O coff -o "$output.res.o" "$resource"
    x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Werror -static -o "$output" \
      "$source" "$output.res.o" "$@"
  fi
}

build_sample_programs() {
  mkdir -p "$work/bin"
  # Two versions of the stand-in client: the install starts with the older one.
  local old=(-DCLIENT_MAJOR=1 -DCLIENT_MINOR=1 -DCLIENT_BUILD=0 -DCLIENT_REVISION=4)
  local new=(-DCLIENT_MAJOR=1 -DCLIENT_MINOR=2 -DCLIENT_BUILD=0 -DCLIENT_REVISION=7)
  if [ -n "$windows_build" ]; then
    compile_windows_client "$work/bin/client-1.1.0.4.exe" "${old[@]}"
    compile_windows_client "$work/bin/client-1.2.0.7.exe" "${new[@]}"
    old_client="$work/bin/client-1.1.0.4.exe" new_client="$work/bin/client-1.2.0.7.exe"
  else
    compile "$work/bin/client-1.1.0.4" "$demo_sources/stand-in-client.cpp" "${old[@]}"
    compile "$work/bin/client-1.2.0.7" "$demo_sources/stand-in-client.cpp" "${new[@]}"
    old_client="$work/bin/client-1.1.0.4" new_client="$work/bin/client-1.2.0.7"
  fi
  # Writes sample files on this machine, for either system.
  compile "$work/bin/make-vmd" "$demo_sources/make-vmd.cpp" -lz
}

# --- sample files: every function writes the same bytes for the same arguments ---------------

write_help() { # FILE EDITION
  {
    printf 'Velmarin Help, edition %s\n\n' "$2"
    for page in $(seq 1 400); do
      printf 'Page %d. The toolkit keeps notes, screenshots and chat texts for you; ' "$page"
      printf 'press F1 anywhere to come back to this manual (edition %s).\n' "$2"
    done
  } >"$1"
}

write_chat_texts() { # FILE VERSION
  cat >"$1" <<EOF
<?xml version="1.0" encoding="windows-1252"?>
<velmirc>
  <version>$2</version>
  <text id="welcome">Welcome to Velmarin chat.</text>
  <text id="away">is away from the keyboard.</text>
</velmirc>
EOF
}

write_versioned_ini() { # FILE VERSION ENTRY...
  local file=$1 version=$2
  shift 2
  printf '[Version]\r\nVersion=%s\r\n\r\n[Entries]\r\n' "$version" >"$file"
  local i=1
  for entry in "$@"; do
    printf 'Entry%d=%s\r\n' "$i" "$entry" >>"$file"
    i=$((i + 1))
  done
}

write_packed_data() { # FILE VERSION ITEM...
  "$work/bin/make-vmd" "$@"
}

write_map() { # FILE MONTH
  {
    printf 'Velmarin world map, %s\n' "$2"
    for row in $(seq 1 64); do printf 'row %02d: %s\n' "$row" "$(printf '%.0s.~^' $(seq 1 20))"; done
  } >"$1"
}

write_global_settings() {
  printf '[Startup Options]\r\nRS_Exe_Name=Radirudu-VE\r\nHost=Main Server\r\n' >"$1"
}

# The release folder, laid out like an install, and its description for velmarin-publish.
make_release() {
  rm -rf "$release"
  mkdir -p "$release/Data"
  cp "$velmarin_exe" "$release/Velmarin.exe"
  cp "$exepatcher_exe" "$release/ExePatcher.exe"
  cp "$new_client" "$release/Radirudu-VE.exe"
  write_help "$release/Help.chm" 2
  write_chat_texts "$release/Data/velmirc_text.xml" 15
  write_versioned_ini "$release/Data/Worlds.ini" 4 "Velmar 1" "Velmar 2" "Ardun 7"
  write_versioned_ini "$release/Data/Skills.ini" 9 "Mining" "Fishing" "Cooking"
  write_packed_data "$release/Data/VoduzuzeZaru001.vmd" 2.3 "Quest guide, 2nd printing" "Item list"
  write_packed_data "$release/Data/VoduzuzeZaru002.vmd" 1.0 "Bestiary"
  write_map "$release/Data/rsmap-2026-12.dat" 2026-12
  printf 'smile=:)\r\nwave=o/\r\nbow=\\o\r\n' >"$release/Data/Emotes.dat"

  # Only the installer's version is ever written here: velmarin-publish reads every other
  # version from the file itself, the way the launcher's probe reads the installed one.
  local top='%INSTALLPATH%' data='%INSTALLPATH%\Data'
  {
    echo "# The sample release: [Assets] lists files fetched only when missing, then one"
    echo "# section per component."
    printf '[Assets]\nEmotes.dat=%s\n' "$data"
    describe ExePatcher.exe "$top" false
    describe Radirudu-VE.exe "$top" false
    describe Help.chm "$top" true
    describe velmirc_text.xml "$data" false
    describe Worlds.ini "$data" false
    describe Skills.ini "$data" false
    describe VoduzuzeZaru001.vmd "$data" false
    describe VoduzuzeZaru002.vmd "$data" false
    describe rsmap "$data" false
    describe Emotes.dat "$data" false
    # Last: a new launcher is handed to ExePatcher.exe and the run ends there.
    describe Velmarin.exe "$top" false
  } >"$work/description.ini"
}

describe() { # NAME DESTINATION COMPRESSED
  printf '\n[%s]\nDestination=%s\nCompressed=%s\n' "$1" "$2" "$3"
}

# An install from an earlier release: an older client, manual, chat texts, world list, packed
# data file and map; the asset is missing. The launcher and the patcher are this build's, so
# the launcher does not hand itself to the patcher.
lay_out_old_install() {
  mkdir -p "$install/Data" "$install/Screenshots"
  cp "$old_client" "$install/Radirudu-VE.exe"
  write_help "$install/Help.chm" 1
  write_global_settings "$install/Data/GlobalSettings.ini"
  write_chat_texts "$install/Data/velmirc_text.xml" 14
  write_versioned_ini "$install/Data/Worlds.ini" 3 "Velmar 1" "Velmar 2"
  write_versioned_ini "$install/Data/Skills.ini" 9 "Mining" "Fishing" "Cooking"
  write_packed_data "$install/Data/VoduzuzeZaru001.vmd" 2.2 "Quest guide" "Item list"
  write_packed_data "$install/Data/VoduzuzeZaru002.vmd" 1.0 "Bestiary"
  write_map "$install/Data/rsmap-2026-11.dat" 2026-11
}

# A rebuilt launcher or patcher is installed as a developer would, before the run, so the
# launcher never finds itself out of date.
install_own_executables() {
  for name in Velmarin.exe ExePatcher.exe; do
    cmp -s "$release/$name" "$install/$name" 2>/dev/null || cp "$release/$name" "$install/$name"
  done
}

# --- deployment, publishing, serving --------------------------------------------------------

publish_release() {
  rm -rf "$server"
  {
    "$publish_exe" --deployment "$work/deployment.ini" build --release "$release" \
      --description "$work/description.ini" --out "$server" \
      --mirror-folder mirror1 --mirror-folder mirror2 --mirror-folder mirror3 --mirror-folder mirror4
    "$publish_exe" --deployment "$work/deployment.ini" verify "$server"
  } | sed 's/^/  /'
}

write_web_host() {
  mkdir -p "$web/client/patchnotes"
  printf 'Pass' >"$web/check.dat"
  cat >"$web/client/patchnotes/patchnotes.xml" <<'EOF'
<html><head><style>
  h3 { color: #80ff80; margin-bottom: 2px; }
  p.date { color: #8a929c; margin-top: 0; }
  li { margin-bottom: 3px; }
</style></head><body>
<h3>Velmarin December release</h3>
<p class="date">12 December 2026</p>
<ul>
  <li>Game client 1.2: faster world hopping.</li>
  <li>The December world map, and two new worlds in the world list.</li>
  <li>Quest guide, second printing; emotes in chat.</li>
  <li>A new edition of the manual.</li>
</ul>
</body></html>
EOF
}

start_nginx() {
  stop_nginx # one left by a run that was killed before its trap could run
  rm -rf "$nginx_dir"
  mkdir -p "$nginx_dir/logs"
  {
    # As root nginx would hand its workers to "nobody", who may not read the work folder.
    [ "$(id -u)" -eq 0 ] && echo "user root;"
    echo "daemon on;"
    release_nginx_conf "$nginx_dir" "$web" "$server"
  } >"$nginx_dir/nginx.conf"
  trap stop_nginx EXIT
  trap 'exit 130' INT TERM # exit through the EXIT trap
  /usr/sbin/nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/logs/error.log" ||
    fail "nginx did not start: $(cat "$nginx_dir/logs/error.log")"
}

stop_nginx() {
  local pid
  pid=$(cat "$nginx_dir/nginx.pid" 2>/dev/null) || return 0
  # Only our own nginx: a stale pid file may name another process by now.
  grep -qF -- "$nginx_dir" "/proc/$pid/cmdline" 2>/dev/null || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

# --- the run --------------------------------------------------------------------------------

# One line per file of the install: path, size, MD5. Debug.txt is the launcher's own log,
# rewritten every run, and shown on its own.
snapshot() {
  (cd "$install" && find . -type f ! -name Debug.txt -printf '%P\n' | LC_ALL=C sort |
    while read -r file; do
      printf '%s %s %s\n' "$file" "$(stat -c %s "$file")" "$(md5sum <"$file" | cut -c1-32)"
    done)
}

# Whether every file of the release is in the install with the same bytes.
install_matches_release() {
  (cd "$release" && find . -type f -printf '%P\n') | while read -r file; do
    cmp -s "$release/$file" "$install/$file" || return 1
  done
}

run_launcher() {
  mkdir -p "$app_data/Profiles" "$app_data/Temp Data" "$config_home" "$runtime_dir"
  chmod 700 "$runtime_dir" # Qt and the instance lock want it private
  # The launcher ends as soon as it has started the client; an unattended run that takes
  # longer than this is stuck. The window waits for its user.
  local limit=120 option=(--unattended)
  [ "$mode" = --window ] && limit=1800 option=()
  local status=0
  if [ -n "$windows_build" ]; then
    # Wine's WinINet takes a proxy from the environment, for 127.0.0.1 too.
    env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY \
      VELMARIN_DEPLOYMENT="Z:${work//\//\\}\\deployment.ini" \
      timeout "$limit" "$WINE" "$install_windows\\Velmarin.exe" "${option[@]}" \
      2>"$work/launcher-messages.txt" || status=$?
  else
    env VELMARIN_DEPLOYMENT="$work/deployment.ini" XDG_DATA_HOME="$data_home" \
      XDG_CONFIG_HOME="$config_home" XDG_RUNTIME_DIR="$runtime_dir" \
      timeout "$limit" "$install/Velmarin.exe" "${option[@]}" 2>"$work/launcher-messages.txt" ||
      status=$?
  fi
  return $status
}

# Lines the stand-in client has written so far, one per start.
client_lines() {
  if [ -f "$app_data/ClientStarted.log" ]; then wc -l <"$app_data/ClientStarted.log"; else echo 0; fi
}

# The client runs detached; give it a moment to write its line.
wait_for_client() { # LINES_BEFORE
  for _ in $(seq 1 50); do
    [ "$(client_lines)" -gt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Component downloads the main server answered in this run (not the check and update files).
downloads() {
  awk -v port="$main_port" '$1 == port && ($2 == 200 || $2 == 206) && $4 != "/check.dat" && $4 != "/Update.ini" {
    print "  " $4 " (" $3 " bytes)" }' "$nginx_dir/logs/access.log"
}

print_changes() { # BEFORE AFTER
  LC_ALL=C join -a1 -a2 -e - -o 0,1.2,1.3,2.2,2.3 "$1" "$2" | awk '
    { old = $2 == "-" ? "" : $2 " bytes " substr($3, 1, 8)
      new = $4 == "-" ? "" : $4 " bytes " substr($5, 1, 8) }
    $2 == "-" { printf "  added     %-24s %s\n", $1, new; next }
    $4 == "-" { printf "  removed   %-24s %s\n", $1, old; next }
    $3 != $5  { printf "  updated   %-24s %s -> %s\n", $1, old, new; next }
              { printf "  unchanged %-24s %s\n", $1, old }'
}

main() {
  velmarin_exe=$(find_built Velmarin.exe "${windows_build:-$build_dir}")
  exepatcher_exe=$(find_built ExePatcher.exe "${windows_build:-$build_dir}")
  publish_exe=$(find_built velmarin-publish)

  say "Sample release and install in $work"
  build_sample_programs
  make_release
  local first_run=no
  if [ ! -d "$install" ]; then
    first_run=yes
    lay_out_old_install
  fi
  install_own_executables
  local was_current=no
  install_matches_release && was_current=yes

  say "Publishing the release with velmarin-publish"
  choose_ports
  write_deployment "$work/deployment.ini" demo
  publish_release
  write_web_host

  say "Serving it with nginx on 127.0.0.1"
  start_nginx
  echo "  kill switch and patch notes  http://127.0.0.1:$web_port"
  echo "  main update server           http://127.0.0.1:$main_port"
  for i in 0 1 2 3; do echo "  checksum mirror $((i + 1))            http://127.0.0.1:${mirror_ports[$i]}/"; done

  snapshot >"$work/before.txt"
  local lines_before
  lines_before=$(client_lines)

  say "Running Velmarin.exe $([ "$mode" = --window ] && echo "in its window: press the launch button" || echo --unattended)"
  local status=0
  run_launcher || status=$?
  local client_started=no
  wait_for_client "$lines_before" && client_started=yes
  snapshot >"$work/after.txt"
  local fetched
  fetched=$(downloads)

  say "What changed in the install ($install)"
  print_changes "$work/before.txt" "$work/after.txt"

  say "Downloads from the main server"
  if [ -n "$fetched" ]; then echo "$fetched"; else echo "  none: everything was current"; fi

  say "Debug.txt"
  if [ -f "$install/Debug.txt" ]; then tr -d '\r' <"$install/Debug.txt" | sed 's/^/  /'; else echo "  (no log)"; fi

  if [ -s "$work/launcher-messages.txt" ]; then
    say "Messages of the launcher"
    tr -d '\r' <"$work/launcher-messages.txt" | sed 's/^/  /'
  fi

  say "The client"
  if [ "$client_started" = yes ]; then
    tail -n 1 "$app_data/ClientStarted.log" | tr -d '\r' | sed 's/^/  /'
  else
    echo "  did not start"
  fi

  local matches=no
  install_matches_release && matches=yes
  say "Summary"
  echo "  install:                $([ "$first_run" = yes ] && echo "laid out from an older release" || echo "kept from the last run")"
  echo "  launcher exit status:   $status"
  echo "  files downloaded:       $(printf '%s' "$fetched" | grep -c . || true)"
  echo "  install equals release: $matches"
  echo "  client started:         $client_started"
  if [ -z "$fetched" ] && [ "$matches" = yes ]; then
    echo "  Everything was current: nothing downloaded."
  elif [ "$matches" = yes ]; then
    echo "  Updated: the install now equals the release."
  fi

  [ "$status" -eq 0 ] || fail "the launcher ended with status $status"
  [ "$client_started" = yes ] || fail "the launcher did not start the client"
  [ "$matches" = yes ] || fail "the install differs from the release after the run"
  if [ "$was_current" = yes ] && [ -n "$fetched" ]; then
    fail "the install was current, yet the launcher downloaded files"
  fi
}

main
