#!/usr/bin/env bash
# scan_bench.sh [WORKDIR]
#
# The whole job on large volumes, `tovane` beside its peers in one run:
#   NTFS, 8 GiB, about 300k records, 90k of them deleted:
#     tovane scan (normal scan, with full paths)   beside  ntfsundelete -s, fls -rd
#     tovane scan --deep (adds the full scan)       beside  dd bs=4M of the image
#     tovane recover --all                          beside  ntfsundelete -u, tsk_recover, cat
#   NTFS, 1 GiB, 64 KiB and 2 MiB clusters:
#     tovane scan --deep (memory and time)          beside  dd bs=4M of the image
#   FAT32, 4 GiB, tens of thousands of files, a third deleted:
#     tovane scan                                   beside  fls -rd
#     tovane scan --deep (adds the free-cluster scan) beside dd bs=4M
# Prints wall times, ratios and peak memory; nothing here passes or fails.
# The images are built once into WORKDIR (default /tmp/tovane-bench) and kept.
# Figures are of a warm page cache: every reader gets the same cached image.

set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$HERE/..
WORK=${1:-${TMPDIR:-/tmp}/tovane-bench}
TOVANE=${TOVANE:-$ROOT/build/src/cli/tovane}
[[ -x $TOVANE ]] || { echo "no tovane at $TOVANE (cmake --build build)" >&2; exit 1; }
mkdir -p "$WORK"

# ------------------------------------------------------------ NTFS image
NTFS=$WORK/ntfs-bench.img
BUILDER=$WORK/ntfs_builder
if [[ ! -f $NTFS.done ]]; then
	echo "building $NTFS (once; several minutes) ..." >&2
	cc -O2 -o "$BUILDER" "$ROOT/tests/fixtures/ntfs_builder.c" -lntfs-3g
	rm -f "$NTFS"
	truncate -s 8G "$NTFS"
	mkntfs -F -Q -q -s 1024 -c 4096 "$NTFS" >/dev/null
	python3 - "$WORK" <<'PY'
import os, random, sys
work = sys.argv[1]
random.seed(7)
pool = random.randbytes(1 << 22)
os.makedirs(f"{work}/content", exist_ok=True)
# Names are unique, so recovering everything writes every file. Small
# files are cut from one pool; 16 large ones of 64 MiB each give the
# recovery something to stream.
for i in range(64):
    with open(f"{work}/content/small{i}", "wb") as f:
        f.write(pool[i * 4096:(i * 4096) + 200 + 61 * i])
for i in range(16):
    with open(f"{work}/content/large{i}", "wb") as f:
        for k in range(16):
            f.write(random.randbytes(1 << 22))
with open(f"{work}/ntfs-script", "w") as s:
    folders, per = 1000, 300
    for d in range(folders):
        s.write(f"mkdir\t/Folder {d:04d}\n")
    for d in range(folders):
        for n in range(per):
            s.write(f"write\t/Folder {d:04d}/Document {d:04d}-{n:03d}.txt\t{work}/content/small{(d + n) % 64}\n")
    for i in range(16):
        s.write(f"mkdir\t/Large {i:02d}\n")
        s.write(f"write\t/Large {i:02d}/video {i:02d}.bin\t{work}/content/large{i}\n")
    # 90k deleted: three files of every ten, and every file of 100 folders.
    for d in range(folders):
        for n in range(per):
            if d % 10 == 0 or n % 10 < 2:
                s.write(f"delete\t/Folder {d:04d}/Document {d:04d}-{n:03d}.txt\n")
    for i in range(16):
        s.write(f"delete\t/Large {i:02d}/video {i:02d}.bin\n")
PY
	"$BUILDER" "$NTFS" "$WORK/ntfs-script"
	rm -rf "$WORK/content" "$WORK/ntfs-script"
	touch "$NTFS.done"
fi

# ------------------------------------------------------------- FAT image
bash "$HERE/fat_bench.sh" "$WORK" >/dev/null 2>&1 || true
FAT=$WORK/fat32-bench.img

# ------------------------------------------------------------- measuring
# shellcheck source=best_time.sh
source "$HERE/best_time.sh"
ratio() { printf '  %-44s %8.2f\n' "$1" "$(echo "scale=3; ${SECONDS_OF[$2]} / ${SECONDS_OF[$3]}" | bc)"; }
throughput() { printf '  %-44s %8.0f MB/s\n' "$1" "$(echo "scale=3; $2 / 1000000 / ${SECONDS_OF[$3]}" | bc)"; }

for img in "$NTFS" "$FAT"; do cat "$img" >/dev/null; done

echo "== NTFS $(stat -c %s "$NTFS" | numfmt --to=iec) image, MFT $(istat "$NTFS" 0 | awk '/^Size:/ {print $2; exit}') bytes"
echo "   $("$TOVANE" scan "$NTFS" --format tsv 2>/dev/null | tail -n +2 | wc -l) rows listed by tovane; $(ntfsundelete -s "$NTFS" 2>/dev/null | grep -c '^[0-9]') by ntfsundelete -s"
run "tovane scan (normal scan, full paths)" "$TOVANE" scan "$NTFS" --format tsv
run "ntfsundelete -s" ntfsundelete -s "$NTFS"
run "fls -rd" fls -rd "$NTFS"
run "tovane scan --deep (normal + full scan)" "$TOVANE" scan "$NTFS" --deep --format tsv
run "dd bs=4M" dd if="$NTFS" of=/dev/null bs=4M
ratio "tovane scan / ntfsundelete -s (target <= 0.5)" "tovane scan (normal scan, full paths)" "ntfsundelete -s"
ratio "tovane scan / fls -rd" "tovane scan (normal scan, full paths)" "fls -rd"
size=$(stat -c %s "$NTFS")
throughput "dd" "$size" "dd bs=4M"
# The full scan alone: the deep run less the normal one.
SECONDS_OF[full]=$(echo "${SECONDS_OF[tovane scan --deep (normal + full scan)]} - ${SECONDS_OF[tovane scan (normal scan, full paths)]}" | bc)
throughput "full scan (target >= 80% of dd)" "$size" full

echo
echo "== NTFS recovery of every deleted file"
RECOVER=$WORK/recovered
rows=$("$TOVANE" scan "$NTFS" --format tsv 2>/dev/null | awk -F'\t' 'NR > 1 && $5 ~ /[0-9]/ { s += $5 } END { print s + 0 }')
run "tovane recover --all" bash -c "rm -rf '$RECOVER'; '$TOVANE' recover '$NTFS' --all --yes --to '$RECOVER/t'"
run "ntfsundelete -u -m '*'" bash -c "rm -rf '$RECOVER'; mkdir -p '$RECOVER/n'; ntfsundelete -u -m '*' -d '$RECOVER/n' '$NTFS'"
run "tsk_recover (deleted files)" bash -c "rm -rf '$RECOVER'; mkdir -p '$RECOVER/k'; tsk_recover '$NTFS' '$RECOVER/k'"
run "cat of the same bytes" bash -c "head -c $rows '$NTFS' > '$RECOVER.cat'"
throughput "tovane recover" "$rows" "tovane recover --all"
throughput "cat" "$rows" "cat of the same bytes"
# Large files alone: the 16 deleted files of 64 MiB.
large=$((16 * 64 * 1024 * 1024))
run "tovane recover (16 files of 64 MiB)" bash -c "rm -rf '$RECOVER'; '$TOVANE' recover '$NTFS' --filter video --all --yes --to '$RECOVER/t'"
run "cat of 1 GiB" bash -c "head -c $large '$NTFS' > '$RECOVER.cat'"
throughput "tovane recover, large files (target >= 80% of cat)" "$large" "tovane recover (16 files of 64 MiB)"
throughput "cat" "$large" "cat of 1 GiB"
rm -rf "$RECOVER" "$RECOVER.cat"

echo
echo "== NTFS with large clusters: 1 GiB images, the full scan's memory follows what it finds"
for clus in 65536 2097152; do
	big=$WORK/ntfs-clusters-$clus.img
	if [[ ! -f $big.done ]]; then
		rm -f "$big"
		truncate -s 1G "$big"
		mkntfs -F -f -q -c "$clus" "$big" >/dev/null 2>&1
		head -c 3000000 /dev/urandom >"$WORK/big.bin"
		printf 'mkdir\t/Files\nwrite\t/Files/big.bin\t%s\ndelete\t/Files/big.bin\n' "$WORK/big.bin" >"$WORK/big-script"
		"$BUILDER" "$big" "$WORK/big-script"
		rm -f "$WORK/big.bin" "$WORK/big-script"
		touch "$big.done"
	fi
	cat "$big" >/dev/null
	run "tovane scan --deep, $((clus / 1024)) KiB clusters" "$TOVANE" scan "$big" --deep --format tsv
	run "dd bs=4M, $((clus / 1024)) KiB clusters" dd if="$big" of=/dev/null bs=4M
done

echo
echo "== FAT32 $(stat -c %s "$FAT" | numfmt --to=iec) image"
run "tovane scan (directory scan)" "$TOVANE" scan "$FAT" --format tsv
run "fls -rd" fls -rd "$FAT"
run "tovane scan --deep (+ free-cluster scan)" "$TOVANE" scan "$FAT" --deep --format tsv
run "dd bs=4M" dd if="$FAT" of=/dev/null bs=4M
ratio "tovane scan / fls -rd (target <= 0.5)" "tovane scan (directory scan)" "fls -rd"
throughput "dd" "$(stat -c %s "$FAT")" "dd bs=4M"
