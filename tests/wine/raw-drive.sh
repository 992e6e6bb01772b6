#!/usr/bin/env bash
# Gives the Wine test prefix a raw drive, the way Wine maps one: drive
# LETTER's device entry ("x::") is a small FAT12 image made by mkfs.fat, its
# mount point ("x:") an empty folder. "\\.\X:" then reads the image as
# Windows reads a volume. With --remove, takes the drive away again.
set -euo pipefail
if [ "${1:-}" = --remove ]; then
  prefix=${2:?usage: raw-drive.sh --remove PREFIX LETTER}
  letter=${3:?usage: raw-drive.sh --remove PREFIX LETTER}
  rm -f "$prefix/dosdevices/$letter:" "$prefix/dosdevices/$letter::"
  exit 0
fi
prefix=${1:?usage: raw-drive.sh PREFIX DIR LETTER}
dir=${2:?usage: raw-drive.sh PREFIX DIR LETTER}
letter=${3:?usage: raw-drive.sh PREFIX DIR LETTER}
[ -d "$prefix/dosdevices" ] || { echo "no Wine prefix at $prefix" >&2; exit 1; }
mkdir -p "$dir/mount"
rm -f "$dir/raw.img"
mkfs.fat -C -F 12 -n TOVANE -i 1234ABCD "$dir/raw.img" 1440 >/dev/null
ln -sfn "$dir/mount" "$prefix/dosdevices/$letter:"
ln -sfn "$dir/raw.img" "$prefix/dosdevices/$letter::"
