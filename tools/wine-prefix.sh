#!/usr/bin/env bash
# Creates a private Wine prefix for Tovane's Windows tests. winedbg's crash
# dialog is switched off so that a crashing test exits instead of waiting for
# a click that never comes.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
timeout 300 wineboot -i
timeout 120 wineserver -w
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
timeout 120 wineserver -w
