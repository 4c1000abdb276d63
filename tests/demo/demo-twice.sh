#!/usr/bin/env bash
# Runs the demo's core twice, unattended, on the built programs: the first run updates the
# older sample install, the second must find everything current and download nothing.
#
#   demo-twice.sh SOURCE_DIR BUILD_DIR WORKDIR [--windows WINDOWS_BUILD_DIR]
#
# With --windows the runs are the Windows demo's, under Wine in a prefix of the demo's own.
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3
shift 3

rm -rf "$work"
mkdir -p "$work"

run() { # NAME [RUN_DEMO_OPTION...]
  local name=$1
  shift
  if ! bash "$source_dir/scripts/demo/run-demo.sh" "$build_dir" "$work/demo" --unattended "$@" \
    >"$work/$name.txt" 2>&1; then
    cat "$work/$name.txt"
    echo "FAILED: the $name run of the demo" >&2
    exit 1
  fi
}

downloaded() { # NAME
  sed -n 's/^ *files downloaded: *//p' "$work/$1.txt"
}

run first "$@"
run second "$@"
cat "$work/second.txt"

first=$(downloaded first) second=$(downloaded second)
echo "files downloaded: first run $first, second run $second"
[ "${first:-0}" -gt 0 ] || { echo "FAILED: the first run updated nothing" >&2; exit 1; }
[ "$second" = 0 ] || { echo "FAILED: the second run downloaded files" >&2; exit 1; }
# The Windows demo's Wine prefix is most of a gigabyte; the texts above stay for a look.
rm -rf "$work/demo/wine"
