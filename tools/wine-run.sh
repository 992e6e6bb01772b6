#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix, bounded in
# time so that a hung test cannot stall a build or CI.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${TOVANE_WINEPREFIX:-${here}/../build-win/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
[ -f "$WINEPREFIX/system.reg" ] || "$here/wine-prefix.sh" "$WINEPREFIX" >&2
exec timeout --kill-after=10 "${TOVANE_WINE_TIMEOUT:-600}" wine "$@"
