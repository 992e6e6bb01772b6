#!/usr/bin/env bash
# rows_bench.sh [ROWS] [WORKDIR]
#
# The found rows of a large scan, ROWS made-up NTFS rows (default 1,000,000):
#   the command line: the row store's memory per row, TSV printing (rows/s),
#     the sort of each column over the store's texts (row_store_bench);
#   Tovane.exe's main window under Wine: the time from the first row to the
#     last row shown, and the time of each sort a click on a column makes
#     (gui_list_bench, the window's own template and code).
# Prints figures; nothing passes or fails. The Wine prefix is made once in
# WORKDIR (default /tmp/tovane-rows-bench).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$HERE/..
ROWS=${1:-1000000}
WORK=${2:-${TMPDIR:-/tmp}/tovane-rows-bench}
NATIVE=${NATIVE:-$ROOT/build/bench/row_store_bench}
GUI=${GUI:-$ROOT/build-win/gui_list_bench.exe}
[[ -x $NATIVE ]] || { echo "no $NATIVE (cmake --build build --target row_store_bench)" >&2; exit 1; }
mkdir -p "$WORK"

echo "== the command line: $ROWS rows in the row store"
"$NATIVE" "$ROWS"

if [[ ! -f $GUI ]]; then
	echo "no $GUI (cmake --build build-win --target gui_list_bench): the window's figures are left out" >&2
	exit 0
fi
echo
echo "== Tovane.exe's main window under Wine: $ROWS rows"
export WINEPREFIX=$WORK/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f $WINEPREFIX/.made ]]; then
	(unset DISPLAY; timeout 300 wineboot -i >/dev/null 2>&1; timeout 120 wineserver -w)
	touch "$WINEPREFIX/.made"
fi
timeout 1800 xvfb-run -a -s "-screen 0 1024x768x24" \
	bash -c 'wine "$1" "$2"; rc=$?; timeout 30 wineserver -k || true; exit $rc' _ "$GUI" "$ROWS"
