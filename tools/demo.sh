#!/usr/bin/env bash
# Tovane's main job on volumes it makes itself: builds Tovane, makes a FAT32
# and an NTFS volume image with real tools (mkfs.fat + mtools, mkntfs +
# libntfs-3g) holding files that were then deleted, lists what was deleted,
# and recovers all of it into demo/recovered/.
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
echo >&2
echo "Recovered files are in $demo/recovered/ (manifests with SHA-256 beside them)." >&2
