#!/usr/bin/env bash
# Runs a Windows test executable under 64-bit Wine. The caller (scripts/test.sh)
# normally provides WINEPREFIX and DISPLAY; a bare ctest run gets a prefix of its own
# beside the build.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/windows-x64/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$@"
