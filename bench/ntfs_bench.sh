#!/usr/bin/env bash
# ntfs_bench.sh [WORKDIR] [RECORDS]
#
# Loads the MFT of a large NTFS volume and asks GetFileDetail, with the
# parent path, for every record; prints records/s and peak memory beside the
# MFT's own size, and dd reading the same image as the disk's limit.
#
# The large volume is synthesized (once) by ntfs_mft_bench from a real small
# one: the fixture volume ntfs.img that tests/fixtures/build_fixtures.sh makes
# with mkntfs and libntfs-3g. Its records are replicated into an MFT of
# RECORDS records (default 320000), every copy keeping its folder tree and
# marked deleted, so each record costs a full parse and a parent walk.
# Figures are of a warm page cache; nothing here is a pass or a fail.
#
# The driver is build/bench/ntfs_mft_bench, or $NTFS_MFT_BENCH; the template
# is build/fixtures/ntfs.img, or $NTFS_BENCH_TEMPLATE (built when missing).

set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=${1:-${TMPDIR:-/tmp}/tovane-ntfs-bench}
RECORDS=${2:-320000}
DRIVER=${NTFS_MFT_BENCH:-$HERE/../build/bench/ntfs_mft_bench}
TEMPLATE=${NTFS_BENCH_TEMPLATE:-$HERE/../build/fixtures/ntfs.img}
IMG=$WORK/ntfs-bench-$RECORDS.img
[[ -x $DRIVER ]] || { echo "no driver at $DRIVER (cmake --build build)" >&2; exit 1; }
mkdir -p "$WORK"

if [[ ! -f $TEMPLATE ]]; then
	echo "no $TEMPLATE: building the fixture volumes into $WORK/fixtures ..."
	bash "$HERE/../tests/fixtures/build_fixtures.sh" "$WORK/fixtures" >/dev/null
	TEMPLATE=$WORK/fixtures/ntfs.img
fi
if [[ ! -f $IMG.done ]]; then
	"$DRIVER" make "$IMG" "$TEMPLATE" "$RECORDS"
	touch "$IMG.done"
fi

cat "$IMG" >/dev/null  # warm the page cache
echo "== ntfs_mft_bench on $IMG"
"$DRIVER" run "$IMG"
echo "== dd, the whole image in 4 MiB reads"
dd if="$IMG" of=/dev/null bs=4M 2>&1 | tail -1
