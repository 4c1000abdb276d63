#!/usr/bin/env bash
# Builds everything and runs the whole test suite, for Linux and (under Wine) for Windows.
# Starts from a fresh clone; warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIN_WERROR=ON)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build "${options[@]}" >/dev/null
cmake --build build
(cd build && ctest --output-on-failure --timeout 300 -j "$(nproc)")

# The Windows tree: cross-built with MinGW-w64, its tests run under Wine.
cmake -S . -B build-windows "${options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-windows
bash scripts/wine-run.sh bash -c 'cd build-windows && ctest --output-on-failure --timeout 300 -j "$(nproc)"'
