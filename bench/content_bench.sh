#!/usr/bin/env bash
# content_bench.sh [WORKDIR] [MIB]
#
# The content search (tovane --carve) beside PhotoRec (photorec /cmd,
# Debian's testdisk package) on the same images in the same run: the
# DFRWS 2006 carving challenge's non-fragmented scenarios rebuilt with our
# own files, and a mixed image of MIB MiB (default 1024) of real files of
# every kind at random places. Prints files recovered exact, missed, false,
# and times beside dd bs=4M (warm cache); judges nothing. Needs what
# tests/fixtures/content_fixtures.py needs, and photorec.
#
# The command line is build/src/cli/tovane, or $TOVANE.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=${1:-${TMPDIR:-/tmp}/tovane-content-bench}
TOVANE=${TOVANE:-$HERE/../build/src/cli/tovane}
[[ -x $TOVANE ]] || { echo "no command line at $TOVANE (cmake --build build)" >&2; exit 1; }
export LC_ALL=C.UTF-8
/usr/bin/python3 "$HERE/content_bench.py" "$TOVANE" "$WORK" "${2:-1024}"
