#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its control data and contents, and
# runs its launcher from a scratch root (dpkg -x): nothing is installed on this machine, and
# the launcher's data and settings folders are in WORKDIR.
#
#   debian-package.sh SOURCE_DIR BUILD_DIR WORKDIR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3 version=$4

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/out"
(cd "$work/out" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" >cpack.log 2>&1) ||
  { cat "$work/out/cpack.log"; fail "cpack -G DEB"; }
package=$(ls "$work"/out/velmarin_"$version"_*.deb 2>/dev/null) || fail "no velmarin_${version}_*.deb"
echo "package: $(basename "$package"), $(stat -c %s "$package") bytes"

info=$(dpkg-deb -I "$package")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
echo "Depends: $depends"
# What the launcher links: Qt 6 Widgets, libcurl, OpenSSL's libcrypto, zlib.
for library in libqt6widgets6 libcurl4 libssl3 zlib1g; do
  [[ ", $depends" == *", $library"* ]] || fail "Depends lacks $library"
done
grep -q ' postinst$\| postinst ' <<<"$info" || fail "no postinst"

folder=usr/lib/velmarin
listing=$(dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./||')
for file in usr/bin/velmarin "$folder/Velmarin.exe" "$folder/ExePatcher.exe" \
  "$folder/Data/GlobalSettings.ini" "$folder/Screenshots/" \
  usr/share/applications/velmarin.desktop usr/share/icons/hicolor/64x64/apps/velmarin.png; do
  grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
done

root="$work/root"
dpkg -x "$package" "$root"
# The start command makes the user's data folder: that of a user in WORKDIR.
out=$(HOME="$work/versions" XDG_DATA_HOME="$work/versions/data" "$root/usr/bin/velmarin" --version)
[ "$out" = "Velmarin Launcher $version" ] || fail "--version printed '$out'"

# Runs the packaged launcher unattended as a user whose home is WORKDIR/NAME and who never
# ran it (no data folder yet); its standard error goes to WORKDIR/NAME.txt.
run_as_new_user() { # NAME DEPLOYMENT
  local home="$work/$1"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" VELMARIN_DEPLOYMENT="$2" \
    timeout 60 "$root/usr/bin/velmarin" --unattended 2>"$work/$1.txt" || status=$?
  echo "--unattended ($1): status $status"
  sed 's/^/  /' "$work/$1.txt"
  ! grep -q "Could not find your Velmarin" "$work/$1.txt" || fail "the missing-folder message"
  [ -d "$home/data/Velmarin/Profiles" ] && [ -d "$home/data/Velmarin/Temp Data" ] ||
    fail "the data folder was not made"
  [ "$(stat -c %a "$home/data/Velmarin")" = 700 ] || fail "the data folder is not private"
  return $status
}

# No update server (every address a closed port): the start-up passes the folder check and
# reaches the kill switch, which fails: the error exit (6).
printf '[Deployment]\nKillSwitchHost=http://127.0.0.1:9\nWebHost=http://127.0.0.1:9\nMainServer=http://127.0.0.1:9\n' \
  >"$work/closed.ini"
status=0
run_as_new_user offline "$work/closed.ini" || status=$?
log="$root/$folder/Debug.txt"
grep -q "Finished cleaning up temp data" "$log" || { cat "$log"; fail "the start-up did not pass the folder check"; }
[ "$status" -eq 6 ] || fail "expected status 6 (no kill switch), got $status"
grep -q "Unable to connect to remote host" "$work/offline.txt" || fail "no connection error"

# The demo's release and servers: the demo publishes and serves them (and updates its own
# sample install); its nginx is then started again for the packaged launcher, whose first
# update fetches the toolkit into the package's folder and starts the client.
demo="$work/demo"
bash "$source_dir/scripts/demo/run-demo.sh" "$build_dir" "$demo" --unattended >"$work/demo.txt" 2>&1 ||
  { cat "$work/demo.txt"; fail "the demo"; }
nginx_dir="$demo/nginx"
stop_nginx() {
  local pid
  pid=$(cat "$nginx_dir/nginx.pid" 2>/dev/null) || return 0
  grep -qF -- "$nginx_dir" "/proc/$pid/cmdline" 2>/dev/null && kill "$pid" 2>/dev/null || true
}
trap stop_nginx EXIT
/usr/sbin/nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/logs/error.log" ||
  fail "nginx did not start again"
status=0
run_as_new_user player "$demo/deployment.ini" || status=$?
[ "$status" -eq 0 ] || { cat "$log"; fail "the update ended with status $status"; }
# The release's programs are this build's, unstripped, of the same version: the packaged ones
# stay. Everything else must now be the release's.
(cd "$demo/release" && find . -type f ! -name Velmarin.exe ! -name ExePatcher.exe -printf '%P\n') |
  while read -r file; do
    cmp -s "$demo/release/$file" "$root/$folder/$file" || fail "$file is not the release's"
  done
for _ in $(seq 1 50); do
  [ -s "$work/player/data/Velmarin/ClientStarted.log" ] && break
  sleep 0.1
done
[ -s "$work/player/data/Velmarin/ClientStarted.log" ] || fail "the client was not started"
echo "ok"
