#!/usr/bin/env bash
# bench/formatted_bench.sh [DIR] [PHOTOS]
#
# Formatted volumes beside The Sleuth Kit, and the deep scan of a large
# formatted card beside the disk's own read speed. Prints figures, judges
# nothing. Build the native tree first (build/).
#
# 1. On every volume of tests/fixtures/build_formatted_fixtures.sh: the files
#    that were live before the format, how many of them each tool names
#    (ours: under the former volume's folder; fls -r: anywhere) and how many
#    it gives back byte for byte (ours: recover --all; The Sleuth Kit: icat
#    of what fls names).
# 2. A 32 GiB card (sparse) of FAT32 with 32 KiB clusters, as cameras format
#    cards of that size, filled with PHOTOS photos (default 2000) in
#    DCIM\100CANON.. (a folder per 200) and a few videos, then formatted the
#    same way: `tovane scan --deep` time and peak memory beside `dd bs=4M`
#    reading the same image (warm cache, the better of two runs), and the
#    names found beside fls.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
dir=${1:-$root/build/bench-formatted}
photos=${2:-2000}
tovane=$root/build/src/cli/tovane
[[ -x $tovane ]] || { echo "build the native tree first (build/src/cli/tovane)" >&2; exit 1; }
mkdir -p "$dir"
export LC_ALL=C.UTF-8 TOVANE_LANG=en MTOOLS_SKIP_CHECK=1

bash "$root/tests/fixtures/build_formatted_fixtures.sh" "$dir/fixtures" >/dev/null

echo "== formatted volumes: files live before the format, named / byte-exact"
printf '%-24s %6s %14s %14s\n' volume files "tovane" "The Sleuth Kit"
for img in "$dir"/fixtures/formatted-*.img; do
	name=$(basename "$img" .img)
	out=$(mktemp -d)
	"$tovane" recover "$img" --deep --all --to "$out/files" --yes --manifest "$out/manifest.tsv" >/dev/null 2>&1 || true
	"$tovane" scan "$img" --deep --format tsv >"$out/rows.tsv" 2>/dev/null
	fls -r -p "$img" >"$out/fls.txt" 2>/dev/null || true
	python3 - "$dir/fixtures/$name.truth.tsv" "$out" "$img" "$name" <<'EOF'
import csv, hashlib, subprocess, sys
truth_path, out, img, name = sys.argv[1:]
truth = [t for t in csv.DictReader(open(truth_path, encoding="utf-8"), delimiter="\t") if t["kind"] == "file"]
want = {}
for t in truth:
    want.setdefault(t["path"].rsplit("/", 1)[1], set()).add(t["sha256"])
rows = list(csv.reader(open(out + "/rows.tsv", encoding="utf-8"), delimiter="\t"))[1:]
ours_names = {r[1] for r in rows if r[2].startswith("X:\\<以前のボリューム>")}
manifest = list(csv.DictReader(open(out + "/manifest.tsv", encoding="utf-8"), delimiter="\t"))
ours_exact = {m["source"].rsplit("\\", 1)[1] for m in manifest
              if m["sha256"] in want.get(m["source"].rsplit("\\", 1)[1], ())}
tsk_names, tsk_exact = set(), set()
for line in open(out + "/fls.txt", encoding="utf-8", errors="replace"):
    if "\t" not in line or "/r" not in line.split("\t")[0]:
        continue
    inode = line.split("\t")[0].split()[-1].rstrip(":")
    leaf = line.rstrip("\n").split("\t", 1)[1].rsplit("/", 1)[-1]
    if leaf not in want:
        continue
    tsk_names.add(leaf)
    data = subprocess.run(["icat", img, inode], capture_output=True).stdout
    if hashlib.sha256(data).hexdigest() in want[leaf]:
        tsk_exact.add(leaf)
names = set(want)
print("%-24s %6d %7d / %-6d %7d / %-6d" % (name, len(names), len(ours_names & names), len(ours_exact & names),
                                           len(tsk_names), len(tsk_exact)))
EOF
	rm -rf "$out"
done

echo
echo "== a 32 GiB card formatted over ${photos} photos (FAT32, 32 KiB clusters)"
card=$dir/card-32g.img
if [[ ! -f $card.done || $(cat "$card.done") != "$photos" ]]; then
	rm -f "$card" "$card.done"
	truncate -s 32G "$card"
	mkfs.fat -F 32 -S 512 -s 64 -i 1A2B3C4D -n CARD "$card" >/dev/null
	stage=$(mktemp -d)
	for k in 0 1 2 3 4 5 6 7 8 9; do
		convert -seed $k -size 640x480 plasma:fractal -quality 90 -strip "$stage/p$k.jpg"
	done
	ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=20:size=640x480:rate=25 -c:v mpeg4 "$stage/clip.mp4"
	mmd -i "$card" ::/DCIM
	folder=
	for ((k = 1; k <= photos; k++)); do
		if (((k - 1) % 200 == 0)); then
			folder=$(printf '%03dCANON' $((100 + (k - 1) / 200)))
			mmd -i "$card" "::/DCIM/$folder"
		fi
		printf -v file 'IMG_%04d.JPG' "$k"
		# Each photo its own bytes: a distinct comment after the image.
		{ cat "$stage/p$((k % 10)).jpg"; printf 'photo %d' "$k"; } >"$stage/one.jpg"
		mcopy -i "$card" "$stage/one.jpg" "::/DCIM/$folder/$file"
		if ((k % 500 == 0)); then mcopy -i "$card" "$stage/clip.mp4" "::/DCIM/$folder/MVI_$(printf '%04d' "$k").MP4"; fi
	done
	rm -rf "$stage"
	mkfs.fat -F 32 -S 512 -s 64 -i 5E6F7A8B -n NEW "$card" >/dev/null
	echo "$photos" >"$card.done"
fi
timed() { # seconds one run of a command takes
	local t
	t=$(mktemp)
	/usr/bin/time -f %e -o "$t" "$@" >/dev/null 2>&1
	cat "$t"
	rm -f "$t"
}
best() { # the better of two runs
	python3 -c "print(min($(timed "$@"), $(timed "$@")))"
}
dd_s=$(best dd if="$card" of=/dev/null bs=4M)
scan_out=$(mktemp)
/usr/bin/time -f '%e %M' -o "$scan_out.time" "$tovane" scan "$card" --deep --format tsv >"$scan_out" 2>/dev/null || true
read -r scan_s scan_kb <"$scan_out.time"
scan_s2=$(timed "$tovane" scan "$card" --deep --format tsv)
scan_s=$(python3 -c "print(min($scan_s, $scan_s2))")
rows=$(($(wc -l <"$scan_out") - 1))
photos_listed=$(awk -F'\t' '$2 ~ /^IMG_[0-9]+\.JPG$/ && $3 ~ /以前のボリューム/' "$scan_out" | wc -l)
fls_photos=$(fls -r -p "$card" 2>/dev/null | grep -c 'IMG_[0-9]*\.JPG$' || true)
size_gib=$(python3 -c "import os; print(os.path.getsize('$card') / 2**30)")
printf 'dd bs=4M:            %6.2f s  (%.2f GiB/s)\n' "$dd_s" "$(python3 -c "print($size_gib / $dd_s)")"
printf 'tovane scan --deep:  %6.2f s  (%.2f x dd), peak memory %d MiB, %d rows\n' "$scan_s" \
	"$(python3 -c "print($dd_s / $scan_s)")" $((scan_kb / 1024)) "$rows"
printf 'photos named:        tovane %d, fls %d, of %d\n' "$photos_listed" "$fls_photos" "$photos"
rm -f "$scan_out" "$scan_out.time"
