#!/usr/bin/env bash
# exfat_bench.sh [WORKDIR]
#
# Builds (once) a 1 GiB exFAT image of 20,000 files in 100 folders, 10% of
# them deleted, over a free area that once held data, through exfat-fuse on
# a loop device (as root), then prints the exFAT engine's figures beside its
# peers on the same image:
#   directory scan        beside  fls -r -f exfat (The Sleuth Kit)
#   free-cluster scan     beside  dd bs=4M reading the whole image
# Figures are of a warm page cache (the image is read once first); nothing
# here is a pass or a fail. Needs exfatprogs, exfat-fuse, fls, python3.
#
# The driver is build/bench/exfat_scan_bench, or $EXFAT_SCAN_BENCH.

set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=${1:-${TMPDIR:-/tmp}/tovane-exfat-bench}
DRIVER=${EXFAT_SCAN_BENCH:-$HERE/../build/bench/exfat_scan_bench}
IMG=$WORK/exfat-bench.img
[[ -x $DRIVER ]] || { echo "no driver at $DRIVER (cmake --build build)" >&2; exit 1; }
mkdir -p "$WORK"

if [[ ! -f $IMG.done ]]; then
	echo "building $IMG ..."
	rm -f "$IMG"
	truncate -s 1G "$IMG"
	loop=$(losetup -f --show "$IMG")
	mnt=$WORK/mnt
	mkdir -p "$mnt"
	trap 'umount "$mnt" 2>/dev/null || true; losetup -d "$loop" 2>/dev/null || true' EXIT
	mkfs.exfat "$loop" >/dev/null
	mount.exfat-fuse "$loop" "$mnt" >/dev/null
	t0=$SECONDS
	# Old data in what becomes the free area, then the files: 1 byte to
	# 48 KiB, cut from one random pool; every tenth deleted.
	python3 - "$mnt" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(1)
pool = random.randbytes(1 << 20)
with open(os.path.join(root, "filler.bin"), "wb") as f:
    for _ in range(300):
        f.write(random.randbytes(1 << 20))
os.remove(os.path.join(root, "filler.bin"))
for d in range(100):
    folder = os.path.join(root, f"Folder {d:03d}")
    os.mkdir(folder)
    for n in range(200):
        size = random.randint(1, 48 << 10)
        at = random.randint(0, len(pool) - size)
        with open(os.path.join(folder, f"Document number {n:04d}.dat"), "wb") as f:
            f.write(pool[at:at + size])
for d in range(100):
    for n in range(d % 10, 200, 10):
        os.remove(os.path.join(root, f"Folder {d:03d}", f"Document number {n:04d}.dat"))
PY
	umount "$mnt"
	blockdev --flushbufs "$loop"
	losetup -d "$loop"
	trap - EXIT
	echo "made in $((SECONDS - t0)) s"
	touch "$IMG.done"
fi

# shellcheck source=best_time.sh
source "$HERE/best_time.sh"

size=$(stat -c %s "$IMG")
echo "image: $IMG, $((size >> 20)) MiB"
cat "$IMG" >/dev/null  # warm the page cache for every reader alike

echo
echo "== Tovane"
"$DRIVER" "$IMG"

echo
echo "== peers on the same image"
fls_rows=$(fls -r -d -f exfat "$IMG" | wc -l)
echo "fls -r -f exfat    $(best fls -r -f exfat "$IMG") s  ($fls_rows deleted lines with -d)"
dd_line=$(dd if="$IMG" of=/dev/null bs=4M 2>&1 | tail -1)
echo "dd bs=4M           $dd_line"
