#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its control data and contents, and
# runs its launcher from a scratch root (dpkg -x): nothing is installed on this machine.
#
#   debian-package.sh BUILD_DIR WORKDIR VERSION
set -euo pipefail
build_dir=$1 work=$2 version=$3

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
out=$("$root/usr/bin/velmarin" --version)
[ "$out" = "Velmarin Launcher $version" ] || fail "--version printed '$out'"

# A first start of a user who never ran it: no data folder yet, and no update server (a
# deployment whose every address is a closed port). The start-up must get past the folder
# check to the kill switch, which fails: the error exit (6).
home="$work/home"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
cat >"$work/deployment.ini" <<END
[Deployment]
KillSwitchHost=http://127.0.0.1:9
WebHost=http://127.0.0.1:9
MainServer=http://127.0.0.1:9
StaffServer=http://127.0.0.1:9/client/beta
Mirror1=http://127.0.0.1:9/
Mirror2=http://127.0.0.1:9/
Mirror3=http://127.0.0.1:9/
Mirror4=http://127.0.0.1:9/
END
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  VELMARIN_DEPLOYMENT="$work/deployment.ini" \
  timeout 60 "$root/usr/bin/velmarin" --unattended 2>"$work/messages.txt" || status=$?
echo "--unattended: status $status"
sed 's/^/  /' "$work/messages.txt"
log="$root/$folder/Debug.txt"
[ -f "$log" ] || fail "no Debug.txt beside the launcher"
grep -q "Finished cleaning up temp data" "$log" || { cat "$log"; fail "the start-up did not pass the folder check"; }
! grep -q "Could not find your Velmarin" "$work/messages.txt" || fail "the missing-folder message"
[ -d "$home/data/Velmarin/Profiles" ] && [ -d "$home/data/Velmarin/Temp Data" ] ||
  fail "the data folder was not made"
[ "$(stat -c %a "$home/data/Velmarin")" = 700 ] || fail "the data folder is not private"
[ "$status" -eq 6 ] || fail "expected status 6 (no kill switch), got $status"
grep -q "Unable to connect to remote host" "$work/messages.txt" || fail "no connection error"
echo "ok"
