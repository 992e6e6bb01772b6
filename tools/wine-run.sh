#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix, bounded in
# time so that a hung test cannot stall a build or CI.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${TOVANE_WINEPREFIX:-${here}/../build-win/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Makes the prefix if it is missing or half made; waits if another run is
# making it.
[ -f "$WINEPREFIX/.tovane-prefix" ] || "$here/wine-prefix.sh" "$WINEPREFIX" >&2
# Keeps Wine's server, and the services it starts, up for a while after this
# program ends, so that the next test need not start them again.
# "wineserver -p" answers 0 when it started a new server: then the services
# are started by a program of our own with no output, since they keep the
# output of whoever starts them open, and ctest waits for that to close.
if timeout 30 wineserver -p"${TOVANE_WINESERVER_LINGER:-20}" </dev/null >/dev/null 2>&1; then
  timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

# Wine reports a crash on stderr; a crash is a failure whatever exit status
# reaches us (seen once as 0).
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
timeout --kill-after=10 "${TOVANE_WINE_TIMEOUT:-600}" wine "$@" 2> >(tee "$errors" >&2) || status=$?
wait
if [ "$status" -eq 0 ] && grep -q -e '^wine: Unhandled' -e '^Unhandled exception:' "$errors"; then
  echo "wine-run.sh: the program crashed" >&2
  status=70
fi
exit "$status"
