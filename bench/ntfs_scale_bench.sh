#!/usr/bin/env bash
# ntfs_scale_bench.sh [WORKDIR] [RECORDS...]
#
# NTFS volumes of any size: for each count of MFT records (default 1M, 4M
# and 10M), an image is made once by mkntfs and grown by ntfs_volume_gen (a
# folder tree, 10% of files and folders deleted) into a sparse file under
# WORKDIR (default /tmp/tovane-scale), checked, and measured:
#   tovane scan (normal scan, full paths)  beside  ntfsundelete -s (no paths)
#   peak memory of the scan                 beside  the MFT's size
#   tovane recover --scan of one row        how soon recovery from a kept scan
#                                            is through (the scan it takes up
#                                            is saved first)
#   tovane scan --deep (adds the full scan) beside  dd bs=4M of the image
#   fls -rd                                  at the first count only, for scale
#                                            (FLS=0 leaves it out: minutes)
# Checks (printed, not judged): the rows' records equal ntfsundelete's
# deleted records, and every path The Sleuth Kit can place (not under
# $OrphanFiles: live folders are in no index here) equals ours.
# Figures are of a warm page cache; nothing here passes or fails.

set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$HERE/..
WORK=${1:-${TMPDIR:-/tmp}/tovane-scale}
shift || true
COUNTS=("$@")
[[ ${#COUNTS[@]} -gt 0 ]] || COUNTS=(1000000 4000000 10000000)
TOVANE=${TOVANE:-$ROOT/build/src/cli/tovane}
GEN=${NTFS_VOLUME_GEN:-$ROOT/build/bench/ntfs_volume_gen}
for tool in "$TOVANE" "$GEN"; do
	[[ -x $tool ]] || { echo "no $tool (cmake --build build)" >&2; exit 1; }
done
mkdir -p "$WORK"

# shellcheck source=best_time.sh
source "$HERE/best_time.sh"
RUN_WIDTH=46
ratio() { printf '  %-46s %8.3f\n' "$1" "$(echo "scale=4; $2" | bc)"; }

first=${FLS:-1}
for records in "${COUNTS[@]}"; do
	img=$WORK/ntfs-$records.img
	if [[ ! -f $img.done ]]; then
		echo "making $img ..." >&2
		rm -f "$img"
		# Room for the MFT four times over, the rest free.
		truncate -s $((records * 4096 + (2 << 30))) "$img"
		mkntfs -F -Q -q -c 4096 -s 512 "$img" >/dev/null 2>&1
		"$GEN" "$img" "$records" 10 "$img.truth" >&2
		touch "$img.done"
	fi
	mft=$((records * 1024))
	echo "== NTFS $(stat -c %s "$img" | numfmt --to=iec) image, $records records, MFT $((mft >> 20)) MiB"
	cat "$img" >/dev/null

	# What is listed, checked against the peers.
	rows=$WORK/rows.tsv
	"$TOVANE" scan "$img" --format tsv 2>/dev/null |
		awk -F'\t' 'NR > 1 { f = $3; sub(/^X:\\/, "", f); print $8 + 16 "\t" (f == "" ? $2 : f "\\" $2) }' |
		sort >"$rows"
	ntfsundelete -s "$img" 2>/dev/null | awk '$1 ~ /^[0-9]+$/ && $NF != "<none>" { print $1 }' | sort >"$WORK/nu.ids"
	cut -f1 "$rows" | sort >"$WORK/our.ids"
	echo "   rows: $(wc -l <"$rows"); ntfsundelete -s: $(wc -l <"$WORK/nu.ids") named deleted records;" \
		"records only one of them lists: $(comm -3 "$WORK/our.ids" "$WORK/nu.ids" | wc -l)"
	sort "$img.truth" >"$WORK/truth.sorted"
	echo "   rows whose path differs from the generator's: $(comm -3 "$rows" "$WORK/truth.sorted" | wc -l)"
	if ((first)); then
		fls -rd -p "$img" | sed -E 's/^[^ ]+ \* ([0-9]+)-[^:]*:\t(.*)$/\1\t\2/' | grep -v '\$OrphanFiles' |
			tr '/' '\\' | sort >"$WORK/fls.paths"
		echo "   paths The Sleuth Kit places: $(wc -l <"$WORK/fls.paths"); of them not ours:" \
			"$(comm -23 "$WORK/fls.paths" "$rows" | wc -l)"
	fi

	run "tovane scan (normal scan, full paths)" "$TOVANE" scan "$img" --format tsv
	run "ntfsundelete -s" ntfsundelete -s "$img"
	ratio "tovane scan / ntfsundelete -s (target <= 0.5)" \
		"${SECONDS_OF[tovane scan (normal scan, full paths)]} / ${SECONDS_OF[ntfsundelete -s]}"
	ratio "scan peak memory / MFT size (target <= 0.08)" \
		"${MIB_OF[tovane scan (normal scan, full paths)]} * 1048576 / $mft"
	# A kept scan: how soon recovery from it starts, one row written.
	saved=$WORK/ntfs-$records.tvscan
	run "tovane scan --save" "$TOVANE" scan "$img" --format tsv --save "$saved"
	echo "   saved scan: $(stat -c %s "$saved" | numfmt --to=iec)"
	rm -rf "$WORK/out"
	run "tovane recover --scan, one row (target <= 1 s)" \
		bash -c 'rm -rf "$4"; exec "$1" recover "$2" --scan "$3" --rows 1 --to "$4" --yes' _ "$TOVANE" "$img" "$saved" "$WORK/out"
	run "tovane scan --deep (normal + full scan)" "$TOVANE" scan "$img" --deep --format tsv
	run "dd bs=4M" dd if="$img" of=/dev/null bs=4M
	# The full scan alone: the deep run less the normal one.
	full=$(echo "${SECONDS_OF[tovane scan --deep (normal + full scan)]} - ${SECONDS_OF[tovane scan (normal scan, full paths)]}" | bc)
	ratio "full scan speed / dd's (target >= 0.8)" "${SECONDS_OF[dd bs=4M]} / $full"
	ratio "deep scan peak memory / MFT size" "${MIB_OF[tovane scan --deep (normal + full scan)]} * 1048576 / $mft"
	if ((first)); then
		run "fls -rd" fls -rd "$img"
		first=0
	fi
	echo
done
