#!/usr/bin/env bash
# Unpacks the Windows-made volume images kept beside the project into a build
# folder. They are never copied into the project tree. Missing sources are
# skipped: tests that need them say so and skip.
set -euo pipefail
src=${1:?usage: unpack-shared-fixtures.sh SOURCE_DIR OUT_DIR}
out=${2:?usage: unpack-shared-fixtures.sh SOURCE_DIR OUT_DIR}
mkdir -p "$out"
[ -d "$src" ] || { echo "no shared fixtures at $src; skipping" >&2; exit 0; }

unpack_zip() {  # zip, member
  [ -f "$src/$1" ] || return 0
  [ -f "$out/$2" ] && [ "$out/$2" -nt "$src/$1" ] && return 0
  unzip -o -j -q "$src/$1" "*/$2" -d "$out" 2>/dev/null || unzip -o -j -q "$src/$1" "$2" -d "$out"
  touch "$out/$2"
}
unpack_gz() {  # gz, output
  [ -f "$src/$1" ] || return 0
  [ -f "$out/$2" ] && [ "$out/$2" -nt "$src/$1" ] && return 0
  # The 1 GiB image is mostly zeros; keep it sparse on disk.
  gzip -dc "$src/$1" | dd of="$out/$2" bs=64K conv=sparse status=none
}

unpack_zip 8-jpeg-search.zip 8-jpeg-search.dd
unpack_zip 9-fat-label.zip 9-fat-label.dd
unpack_gz ntfs.bin.gz ntfs.bin
unpack_gz ntfs-ramslack.raw.gz ntfs-ramslack.raw
copy_plain() {  # file
  [ -f "$src/$1" ] || return 0
  [ -f "$out/$1" ] && [ "$out/$1" -nt "$src/$1" ] && return 0
  cp "$src/$1" "$out/$1"
  chmod u+w "$out/$1"
}
copy_plain usnjrnlj.bin
copy_plain usnjrnlj.fsutil.txt
copy_plain LogFile_10.bin
copy_plain slack.mft
