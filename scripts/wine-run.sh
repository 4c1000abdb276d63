#!/usr/bin/env bash
# Runs a command with a Wine prefix of its own in a temporary folder: the prefix's server is
# started first and kept up (so the programs do not each start one), and stopped, with the
# prefix deleted, when the command ends. Other Wine users on the machine are not touched.
#   scripts/wine-run.sh COMMAND [ARGUMENT...]
set -euo pipefail

# Without the `wine` wrapper package the loader and the server live in libwine's folder.
find_wine_program() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/lib/wine/$1" ] && echo "/usr/lib/wine/$1"; } || {
    echo "wine-run: $1 not found (bash scripts/setup.sh installs it)" >&2
    exit 1
  }
}
wine=$(find_wine_program wine64)
wineserver=$(find_wine_program wineserver)

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-wine.XXXXXX")
export WINEPREFIX
# No dialogs offering Mono or Gecko, no debug channels on standard error.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all

stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
trap 'exit 130' INT TERM

"$wineserver" -p
"$wine" wineboot -u >/dev/null 2>&1
"$@"
