#!/usr/bin/env bash
# The launcher's demo. Starts from a fresh clone: installs what it needs and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

cat <<'MSG'
Built. Once the launcher and the release tool are in place this command will publish a
sample release, serve it from nginx on 127.0.0.1, lay out an older sample install and run
Velmarin.exe against it: in its window when a display is there, otherwise unattended.
MSG
