#!/usr/bin/env bash
# Links drives V: (a FAT32 image) and W: (an NTFS image) into the Wine prefix of this run and
# runs the boot-sector test program on them.
#   volume-smoke.sh WINE_LOADER TEST_PROGRAM
set -euo pipefail
wine=$1
program=$2
: "${WINEPREFIX:?run under scripts/wine-run.sh, which gives the run a prefix of its own}"

images=$(mktemp -d "${TMPDIR:-/tmp}/velmarin-volumes.XXXXXX")
devices="$WINEPREFIX/dosdevices"
cleanup() {
  rm -f "$devices/v::" "$devices/w::"
  rm -rf "$images"
}
trap cleanup EXIT

PATH="$PATH:/usr/sbin:/sbin"
truncate -s 40M "$images/fat32.img"
mkfs.vfat -F 32 "$images/fat32.img" >/dev/null
truncate -s 8M "$images/ntfs.img"
mkntfs --force --quick "$images/ntfs.img" >/dev/null 2>&1
ln -s "$images/fat32.img" "$devices/v::"
ln -s "$images/ntfs.img" "$devices/w::"
"$wine" "$program"
