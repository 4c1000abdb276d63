#!/usr/bin/env bash
# Makes docs/window.png: the launcher window on a virtual display, started from a throw-away
# install whose patch notes come from a loopback web server. With --windows, the Windows
# build's window under Wine (in a prefix of its own) makes docs/window-windows.png.
#
#   scripts/screenshot.sh [build folder] [output png]   (defaults: build, docs/window.png)
#   scripts/screenshot.sh --windows [build folder] [output png]
#                                     (defaults: build-windows, docs/window-windows.png)
set -euo pipefail
cd "$(dirname "$0")/.."

windows=
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
  build=${1:-build-windows}
  out=${2:-docs/window-windows.png}
else
  build=${1:-build}
  out=${2:-docs/window.png}
fi
exe="$build/src/app/Velmarin.exe"
[ -x "$exe" ] || { echo "build $exe first (cmake --build $build --target Velmarin)" >&2; exit 1; }
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

work=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-shot-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The install and the user's folders live in the scratch folder, so nothing of this machine's
# own is touched.
# The data folder is the installer's to make; the launcher stops without it.
mkdir -p "$work/install/Data" "$work/www/client/patchnotes" "$work/config" "$work/runtime" \
         "$work/data/Velmarin/Profiles" "$work/data/Velmarin/Temp Data"
printf 'Pass' > "$work/www/check.dat"
cp "$exe" "$work/install/Velmarin.exe"
printf '[Startup Options]\r\nRS_Exe_Name=Radirudu-VE\r\nHost=Main Server\r\n' \
  > "$work/install/Data/GlobalSettings.ini"
cat > "$work/www/client/patchnotes/patchnotes.xml" <<'HTML'
<html><head><style>
  h3 { color: #80ff80; margin-bottom: 2px; }
  p.date { color: #8a929c; margin-top: 0; }
  li { margin-bottom: 3px; }
</style></head><body>
<h3>Velmarin 2.5.31</h3>
<p class="date">12 December 2026</p>
<ul>
  <li>World map: quest markers for the new northern region, and a faster zoom.</li>
  <li>Notes: the history panel keeps its place between sessions.</li>
  <li>Screenshots are named after the date and the world you played on.</li>
  <li>Fixed the chat filter forgetting its settings after an update.</li>
</ul>
<h3>Velmarin 2.5.30</h3>
<p class="date">28 November 2026</p>
<ul><li>Faster start on large profile folders.</li></ul>
</body></html>
HTML

port=
for _ in 1 2 3 4 5; do
  candidate=$((20000 + RANDOM % 40000))
  python3 -m http.server "$candidate" --bind 127.0.0.1 --directory "$work/www" \
    >"$work/web.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$candidate/client/patchnotes/patchnotes.xml" \
      && { port=$candidate; break 2; }
    sleep 0.1
  done
done
[ -n "$port" ] || { echo "the web server did not start" >&2; exit 1; }
host="http://127.0.0.1:$port"
printf '[Deployment]\nKillSwitchHost=%s\nWebHost=%s\nMainServer=%s\nStaffServer=%s/client/beta\n' \
  "$host" "$host" "$host" "$host" > "$work/deployment.ini"

if [ -n "$windows" ]; then
  mkdir -p "$(dirname "$out")"
  export SHOT_WORK="$work" SHOT_OUT="$(realpath "$(dirname "$out")")/$(basename "$out")"
  # A display of the run's own comes from wine-run.sh; the data folder is the installer's to
  # make, in the prefix's C:\ProgramData.
  env -u DISPLAY bash scripts/wine-run.sh bash -c '
    mkdir -p "$WINEPREFIX/drive_c/ProgramData/Velmarin/Profiles" \
             "$WINEPREFIX/drive_c/ProgramData/Velmarin/Temp Data"
    VELMARIN_DEPLOYMENT="Z:${SHOT_WORK//\//\\}\\deployment.ini" \
      "$WINE" "$SHOT_WORK/install/Velmarin.exe" >"$SHOT_WORK/launcher.log" 2>&1 &
    launcher=$!
    for _ in $(seq 200); do
      grep -q "patchnotes.xml" "$SHOT_WORK/web.log" && break
      sleep 0.1
    done
    sleep 3
    import -window "Velmarin Launcher" "$SHOT_OUT"
    kill "$launcher" 2>/dev/null || true
  '
  echo "wrote $out"
  exit 0
fi

display=
for n in $(seq 90 110); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && { display=":$n"; break 2; }
    sleep 0.1
  done
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  VELMARIN_DEPLOYMENT="$work/deployment.ini" \
  "$work/install/Velmarin.exe" >"$work/launcher.log" 2>&1 &
pids+=($!)

# The launch button appears once the patch notes have loaded; give it a moment to paint.
for _ in $(seq 100); do
  grep -q "patchnotes.xml" "$work/web.log" && break
  sleep 0.1
done
sleep 1.5
mkdir -p "$(dirname "$out")"
DISPLAY="$display" import -window "Velmarin Launcher" "$out"
echo "wrote $out"
