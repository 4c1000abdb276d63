#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the demo need.
# Safe to run again: it installs only what is missing and says nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libcurl4-openssl-dev libssl-dev ca-certificates curl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev
  qt6-base-dev libgl-dev
  nginx-light
  xvfb x11-apps xdotool imagemagick fonts-dejavu-core
  dosfstools ntfs-3g e2fsprogs
  clang libclang-rt-14-dev
  procps python3
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64
  nsis
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
