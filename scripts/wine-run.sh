#!/usr/bin/env bash
# Runs a command with a Wine prefix of its own in a temporary folder: the prefix's server is
# started first and kept up (so the programs do not each start one), and stopped, with the
# prefix deleted, when the command ends; without a display, a virtual one (Xvfb) is started
# for the run. Other Wine users on the machine are not touched. With --prefix the prefix is
# that folder (made when missing) and is kept, with what the programs left in it, for the
# next run. The command finds the Wine loader in WINE.
#   scripts/wine-run.sh [--prefix FOLDER] COMMAND [ARGUMENT...]
set -euo pipefail

kept_prefix=
if [ "${1:-}" = --prefix ]; then
  [ $# -ge 3 ] || { echo "usage: $0 [--prefix FOLDER] COMMAND [ARGUMENT...]" >&2; exit 2; }
  mkdir -p "$2"
  kept_prefix=$(cd "$2" && pwd)
  shift 2
fi

# Without the `wine` wrapper package the loader and the server live in libwine's folder.
find_wine_program() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/lib/wine/$1" ] && echo "/usr/lib/wine/$1"; } || {
    echo "wine-run: $1 not found (bash scripts/setup.sh installs it)" >&2
    exit 1
  }
}
WINE=$(find_wine_program wine64)
wineserver=$(find_wine_program wineserver)
export WINE

WINEPREFIX=${kept_prefix:-$(mktemp -d "${TMPDIR:-/tmp}/velmarin-wine.XXXXXX")}
export WINEPREFIX
# No dialogs offering Mono or Gecko, no debug channels on standard error.
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all

# Programs that make windows need a display: without one, a hidden one of the run's own.
xvfb_pid=
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  display_file="$WINEPREFIX.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  display_number=$(cat "$display_file")
  rm -f "$display_file"
  [ -n "$display_number" ] && export DISPLAY=":$display_number"
fi

stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$kept_prefix" ] || rm -rf "$WINEPREFIX"
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_wine EXIT
trap 'exit 130' INT TERM

"$wineserver" -p
"$WINE" wineboot -u >/dev/null 2>&1
"$@"
