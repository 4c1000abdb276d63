#!/usr/bin/env bash
# The launcher's demo, from a fresh clone: installs what it needs, builds, publishes a sample
# release with velmarin-publish, serves it from nginx on 127.0.0.1 and runs Velmarin.exe
# against an older sample install: in its window when a display is there, otherwise
# --unattended. Run it again and the launcher finds everything current. Its files live in
# out/demo/ (delete that folder to start over from the older install).
#
#   scripts/demo.sh [--window | --unattended] [--windows]
#
# With --windows the same demo runs the Windows build under Wine, its files in
# out/demo-windows/ (the Wine prefix with the install among them).
set -euo pipefail
cd "$(dirname "$0")/.."

windows=no options=()
for option in "$@"; do
  if [ "$option" = --windows ]; then windows=yes; else options+=("$option"); fi
done

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$windows" = no ]; then
  # Only the three programs the demo runs; the tests and benchmarks are scripts/test.sh's.
  cmake --build build --target Velmarin ExePatcher velmarin_publish_cli
  exec bash scripts/demo/run-demo.sh build out/demo "${options[@]}"
fi

# The release tool runs on Linux; the launcher and the patcher are the Windows build's.
cmake --build build --target velmarin_publish_cli
# A configured tree keeps its toolchain and would call the option unused.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-windows --target Velmarin ExePatcher
exec bash scripts/demo/run-demo.sh build out/demo-windows "${options[@]}" --windows build-windows
