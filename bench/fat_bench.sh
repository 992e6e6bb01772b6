#!/usr/bin/env bash
# fat_bench.sh [WORKDIR]
#
# Builds (once) a FAT32 image of 4 GiB with tens of thousands of files, a
# third of them deleted and whole folders deleted, and a large free area
# that once held data, then prints the FAT scan's figures beside its peers
# on the same image:
#   directory scan        beside  fls -rd (The Sleuth Kit)
#   free-cluster scan     beside  dd bs=4M reading the whole image
# Figures are of a warm page cache (the image is read once first); nothing
# here is a pass or a fail. Needs mkfs.fat, mtools, fls, python3.
#
# The driver is build/bench/fat_scan_bench, or $FAT_SCAN_BENCH.

set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=${1:-${TMPDIR:-/tmp}/tovane-fat-bench}
DRIVER=${FAT_SCAN_BENCH:-$HERE/../build/bench/fat_scan_bench}
IMG=$WORK/fat32-bench.img
[[ -x $DRIVER ]] || { echo "no driver at $DRIVER (cmake --build build)" >&2; exit 1; }
mkdir -p "$WORK"

export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

FOLDERS=200
FILES=150
if [[ ! -f $IMG.done ]]; then
	echo "building $IMG ..."
	rm -f "$IMG"
	rm -rf "$WORK/tree"
	# Files of 1 byte to 16 KiB in 200 folders, cut from one random pool.
	python3 - "$WORK/tree" "$FOLDERS" "$FILES" <<'PY'
import os, random, sys
root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(1)
pool = random.randbytes(1 << 20)
for d in range(folders):
    folder = os.path.join(root, f"Folder {d:03d}")
    os.makedirs(folder)
    for f in range(files):
        n = random.randint(1, 16384)
        o = random.randint(0, len(pool) - n)
        with open(os.path.join(folder, f"Document number {f:04d}.dat"), "wb") as out:
            out.write(pool[o:o + n])
PY
	mkfs.fat -C -F 32 -s 8 -i 4242 -n BENCH "$IMG" $((4 * 1024 * 1024)) >/dev/null
	# Old data in what becomes the free area: 2 GiB written, then deleted.
	head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom >"$WORK/filler.bin"
	mcopy -i "$IMG" "$WORK/filler.bin" ::/filler.bin
	rm -f "$WORK/filler.bin"
	mcopy -s -i "$IMG" "$WORK/tree/"* ::/
	mdel -i "$IMG" ::/filler.bin
	# Every third file of the other folders; every tenth folder as a whole.
	for ((d = 0; d < FOLDERS; d++)); do
		folder=$(printf 'Folder %03d' "$d")
		if ((d % 10 == 0)); then
			mdeltree -i "$IMG" "::/$folder"
		else
			mapfile -t victims < <(for ((f = d % 3; f < FILES; f += 3)); do printf '::/%s/Document number %04d.dat\n' "$folder" "$f"; done)
			mdel -i "$IMG" "${victims[@]}"
		fi
	done
	rm -rf "$WORK/tree"
	touch "$IMG.done"
fi

# shellcheck source=best_time.sh
source "$HERE/best_time.sh"

size=$(stat -c %s "$IMG")
echo "image: $IMG, $((size >> 20)) MiB on $(du -m "$IMG" | cut -f1) MiB of disk"
cat "$IMG" >/dev/null  # warm the page cache for every reader alike

echo
echo "== Tovane"
"$DRIVER" "$IMG" --single

echo
echo "== peers on the same image"
fls_rows=$(fls -r -d "$IMG" | wc -l)
echo "fls -rd            $(best fls -r -d "$IMG") s  $fls_rows lines (it also lists entries whose first cluster was reused)"
dd_line=$(dd if="$IMG" of=/dev/null bs=4M 2>&1 | tail -1)
echo "dd bs=4M           $dd_line"
