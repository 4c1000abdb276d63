#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Starts from a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
ctest --output-on-failure --timeout 300 -j "$(nproc)"
