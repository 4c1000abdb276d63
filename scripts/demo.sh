#!/usr/bin/env bash
# The launcher's demo, from a fresh clone: installs what it needs, builds, publishes a sample
# release with velmarin-publish, serves it from nginx on 127.0.0.1 and runs Velmarin.exe
# against an older sample install: in its window when a display is there, otherwise
# --unattended. Run it again and the launcher finds everything current. Its files live in
# out/demo/ (delete that folder to start over from the older install).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the three programs the demo runs; the tests and benchmarks are scripts/test.sh's.
cmake --build build --target Velmarin ExePatcher velmarin_publish_cli
exec bash scripts/demo/run-demo.sh build out/demo "$@"
