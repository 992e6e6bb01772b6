#!/usr/bin/env bash
# Tovane's main job on volumes it makes itself: builds Tovane, makes a FAT32
# and an NTFS volume image with real tools (mkfs.fat + mtools, mkntfs +
# libntfs-3g) holding files that were then deleted, lists what was deleted,
# and recovers all of it into demo/recovered/. Then the same two volumes as
# the partitions of a disk image (sfdisk), as a card or disk reader would
# image them: its volumes listed, one partition scanned. exFAT is left out:
# its volumes are written through exfat-fuse on a loop device, which needs
# root and /dev/fuse (tests/fixtures/build_exfat_fixtures.sh makes them).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/setup.sh demo

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANE_WERROR=ON >/dev/null
cmake --build build --target tovane

demo=demo
echo "== making demo volumes in $demo/volumes" >&2
bash tests/fixtures/build_fixtures.sh "$demo/volumes" >/dev/null

tovane=build/src/cli/tovane
for image in fat32 ntfs; do
  volume="$demo/volumes/$image.img"
  echo >&2
  echo "== deleted files on $volume" >&2
  "$tovane" scan "$volume"
  out="$demo/recovered/$image"
  rm -rf "$out"
  echo "== recovering everything from $volume into $out" >&2
  "$tovane" recover "$volume" --all --to "$out" --yes --manifest "$demo/recovered/$image.manifest.tsv"
done

# A disk image with an MBR: FAT32 at 1 MiB, NTFS after it.
disk="$demo/volumes/disk.img"
rm -f "$disk"
truncate -s 52M "$disk"
printf '%s\n' 'label: dos' 'start=2048, size=67584, type=c' 'start=69632, size=32768, type=7' | sfdisk -q "$disk"
dd if="$demo/volumes/fat32.img" of="$disk" bs=512 seek=2048 conv=notrunc,sparse status=none
dd if="$demo/volumes/ntfs.img" of="$disk" bs=512 seek=69632 conv=notrunc,sparse status=none
echo >&2
echo "== the volumes of the disk image $disk" >&2
"$tovane" volumes "$disk"
echo >&2
echo "== deleted files on its partition 2" >&2
"$tovane" scan "$disk" --partition 2

echo >&2
echo "Recovered files are in $demo/recovered/ (manifests with SHA-256 beside them)." >&2
