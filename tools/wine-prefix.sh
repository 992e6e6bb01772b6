#!/usr/bin/env bash
# Creates the private Wine prefix for Tovane's Windows tests, once: a prefix
# that is complete (marked with the Wine version that made it) is left as it
# is, and concurrent callers wait for the one that is creating it. winedbg's
# crash dialog is switched off so that a crashing test exits instead of
# waiting for a click that never comes.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Nobody is there to close a window wineboot might open.
unset DISPLAY WAYLAND_DISPLAY

version=$(timeout 60 wine --version)
marker=$prefix/.tovane-prefix
[ -f "$marker" ] && [ "$(cat "$marker")" = "$version" ] && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
timeout 900 flock 9
# Another caller may have finished it while this one waited.
[ -f "$marker" ] && [ "$(cat "$marker")" = "$version" ] && exit 0

mkdir -p "$prefix"
timeout 300 wineboot -i
timeout 120 wineserver -w
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
timeout 120 wineserver -w
printf '%s\n' "$version" >"$marker"
