#!/usr/bin/env bash
# The Windows Velmarin.exe end to end under Wine: a release published by velmarin-publish (the
# Linux tool, signed) and served by nginx on 127.0.0.1 is installed byte for byte into an
# install folder on the prefix's drive C:, and the stand-in client is started with the data
# folder C:\ProgramData\Velmarin; then a newer launcher goes the self-update round trip
# through ExePatcher.exe, and the new launcher finds everything current.
#
#   end-to-end.sh WINE VELMARIN_EXE NEWER_VELMARIN_EXE EXEPATCHER_EXE CLIENT_EXE OLD_CLIENT_EXE
#                 PUBLISH
#
# Runs inside scripts/wine-run.sh (WINEPREFIX of the run's own, its server kept up). The
# install folder and C:\ProgramData\Velmarin belong to that prefix, never to the machine.
# Exit status 77 when nginx or the release tool is missing.
set -euo pipefail

[ $# -eq 7 ] || {
  echo "usage: $0 WINE VELMARIN_EXE NEWER_VELMARIN_EXE EXEPATCHER_EXE CLIENT_EXE OLD_CLIENT_EXE PUBLISH" >&2
  exit 2
}
wine=$1 velmarin=$2 newer=$3 exepatcher=$4 client=$5 old_client=$6 publish=$7

fail() {
  echo "end-to-end: $*" >&2
  exit 1
}
# shellcheck source=../../../scripts/lib/release-servers.sh
source "$(dirname "$0")/../../../scripts/lib/release-servers.sh"

[ -n "${WINEPREFIX:-}" ] || fail "run me through scripts/wine-run.sh"
[ -x /usr/sbin/nginx ] || { echo "nginx is not installed"; exit 77; }
[ -x "$publish" ] || { echo "velmarin-publish is not built at $publish"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-e2e.XXXXXX")
nginx_pid=
finish() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# The launcher's own HTTP stack talks to 127.0.0.1 directly.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY

install_dir="$WINEPREFIX/drive_c/Velmarin Launcher"
install_win='C:\Velmarin Launcher'
data_win='C:\ProgramData\Velmarin'
release="$work/release"
server="$work/server"
web="$work/web"
windows_path() { echo "Z:${1//\//\\}"; }

# --- the release and the install -----------------------------------------------------------

choose_ports
write_deployment "$work/deployment.ini" e2e
"$publish" keygen --out "$work/release.key" >"$work/release.pub"
echo "ReleaseKey=$(cat "$work/release.pub")" >>"$work/deployment.ini"

make_release() { # LAUNCHER
  rm -rf "$release" "$server"
  mkdir -p "$release/Data"
  cp "$1" "$release/Velmarin.exe"
  cp "$exepatcher" "$release/ExePatcher.exe"
  cp "$client" "$release/Radirudu-VE.exe"
  for page in $(seq 1 300); do echo "Page $page of the manual, second edition."; done >"$release/Help.chm"
  printf '[Version]\r\nVersion=4\r\n\r\n[Entries]\r\nEntry1=Velmar 1\r\nEntry2=Ardun 7\r\n' \
    >"$release/Data/Worlds.ini"
  printf 'smile=:)\r\nwave=o/\r\n' >"$release/Data/Emotes.dat"
  {
    printf '[Assets]\nEmotes.dat=%%INSTALLPATH%%\\Data\n'
    printf '\n[ExePatcher.exe]\nDestination=%%INSTALLPATH%%\nCompressed=false\n'
    printf '\n[Radirudu-VE.exe]\nDestination=%%INSTALLPATH%%\nCompressed=false\n'
    printf '\n[Help.chm]\nDestination=%%INSTALLPATH%%\nCompressed=true\n'
    printf '\n[Worlds.ini]\nDestination=%%INSTALLPATH%%\\Data\nCompressed=false\n'
    printf '\n[Emotes.dat]\nDestination=%%INSTALLPATH%%\\Data\nCompressed=false\n'
    # Last: a new launcher is handed to ExePatcher.exe and the run ends there.
    printf '\n[Velmarin.exe]\nDestination=%%INSTALLPATH%%\nCompressed=false\n'
  } >"$work/description.ini"
  "$publish" --deployment "$work/deployment.ini" build --release "$release" \
    --description "$work/description.ini" --out "$server" --signing-key "$work/release.key" \
    --mirror-folder mirror1 --mirror-folder mirror2 --mirror-folder mirror3 \
    --mirror-folder mirror4 >"$work/publish.txt" || fail "velmarin-publish: $(cat "$work/publish.txt")"
}

# An older install: an older client, manual and world list, the asset missing; the launcher
# and the patcher are this build's.
# No settings from an earlier run of this prefix: a remembered hand-off would hold the
# self-update back.
"$wine" reg delete 'HKCU\Software\VB and VBA Program Settings\Velmarin' /f >/dev/null 2>&1 || true

# The data folder as the installer leaves it.
rm -rf "$install_dir" "$WINEPREFIX/drive_c/ProgramData/Velmarin"
mkdir -p "$install_dir/Data" "$WINEPREFIX/drive_c/ProgramData/Velmarin/Profiles" \
  "$WINEPREFIX/drive_c/ProgramData/Velmarin/Temp Data"
cp "$velmarin" "$install_dir/Velmarin.exe"
cp "$exepatcher" "$install_dir/ExePatcher.exe"
cp "$old_client" "$install_dir/Radirudu-VE.exe"
echo "The manual, first edition." >"$install_dir/Help.chm"
printf '[Version]\r\nVersion=3\r\n\r\n[Entries]\r\nEntry1=Velmar 1\r\n' >"$install_dir/Data/Worlds.ini"
printf '[Startup Options]\r\nRS_Exe_Name=Radirudu-VE\r\nHost=Main Server\r\n' \
  >"$install_dir/Data/GlobalSettings.ini"

mkdir -p "$web/client/patchnotes"
printf 'Pass' >"$web/check.dat"
echo '<html><body>Notes</body></html>' >"$web/client/patchnotes/patchnotes.xml"

# --- nginx -----------------------------------------------------------------------------------

mkdir -p "$work/nginx/logs"
{
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  echo "daemon off;"
  release_nginx_conf "$work/nginx" "$web" "$server"
} >"$work/nginx/nginx.conf"
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$main_port") 2>/dev/null && break
  kill -0 "$nginx_pid" 2>/dev/null || fail "nginx did not start: $(cat "$work/nginx/logs/error.log")"
  sleep 0.05
done

# --- the runs --------------------------------------------------------------------------------

run_launcher() { # the exit status
  local status=0
  VELMARIN_DEPLOYMENT=$(windows_path "$work/deployment.ini") \
    timeout 120 "$wine" "$install_win\\Velmarin.exe" --unattended 2>"$work/messages.txt" || status=$?
  echo "$status"
}

client_starts() {
  if [ -f "$install_dir/client-started.txt" ]; then wc -l <"$install_dir/client-started.txt"; else echo 0; fi
}
wait_for() { # SECONDS COMMAND...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}
client_started() { [ "$(client_starts)" -ge "$1" ]; }
install_matches_release() {
  (cd "$release" && find . -type f -printf '%P\n') | while read -r file; do
    cmp -s "$release/$file" "$install_dir/$file" || { echo "  differs: $file"; return 1; }
  done
}
# Start N of the client: its parameter text and working folder.
expect_client_start() { # N
  local started
  started=$(sed -n "$1p" "$install_dir/client-started.txt" | tr -d '\r')
  [ "$started" = "$data_win|$install_win" ] ||
    fail "the client got \"$started\", not \"$data_win|$install_win\""
}
explain() {
  local file
  for file in "$work/messages.txt" "$install_dir/Debug.txt" "$install_dir/ExePatcher.txt" \
    "$work/nginx/logs/access.log" "$work/nginx/logs/error.log"; do
    echo "--- $(basename "$file")"
    [ -f "$file" ] && tr -d '\r' <"$file"
  done
}

echo "== an update: the release is installed byte for byte and the client started"
make_release "$velmarin"
status=$(run_launcher)
[ "$status" -eq 0 ] || { explain; fail "the launcher ended with status $status"; }
wait_for 20 client_started 1 || { explain; fail "the client was not started"; }
install_matches_release || { explain; fail "the install differs from the release"; }
expect_client_start 1
echo "  installed; the client got \"$data_win\""

echo "== the self-update: ExePatcher.exe puts the newer launcher in, which finds all current"
make_release "$newer"
: >"$work/nginx/logs/access.log"
status=$(run_launcher)
[ "$status" -eq 0 ] || { explain; fail "the launcher ended with status $status at the hand-off"; }
done_patching() { [ -f "$install_dir/ExePatcher.txt" ] && tr -d "\r" <"$install_dir/ExePatcher.txt" | grep -q "] Done$"; }
wait_for 60 done_patching || { explain; fail "ExePatcher.exe did not finish"; }
wait_for 30 client_started 2 || { explain; fail "the new launcher did not start the client"; }
expect_client_start 2
cmp -s "$newer" "$install_dir/Velmarin.exe" || { explain; fail "Velmarin.exe was not replaced"; }
install_matches_release || { explain; fail "the install differs from the release"; }
# Of the components only the launcher was fetched: the new launcher found the rest current.
fetched=$(awk -v port="$main_port" '$1 == port && $4 !~ /^\/(check\.dat|Update\.ini(\.sig)?)$/ { print $4 }' \
  "$work/nginx/logs/access.log" | tr '\n' ' ')
[ "$fetched" = "/Velmarin.exe " ] || { explain; fail "fetched in the self-update: $fetched"; }
echo "  replaced by ExePatcher.exe; the new launcher found everything current"
