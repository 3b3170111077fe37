#!/usr/bin/env bash
# Runs a Windows executable under Wine: a 32-bit (i386) one under the 32-bit loader, anything
# else (64-bit programs, Wine's own commands such as `reg`) under the 64-bit one. Both
# share one WoW64 prefix. The caller (scripts/test.sh) normally provides WINEPREFIX and
# DISPLAY; a bare ctest run gets a prefix of its own beside the build.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$here/build/windows-x64/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The PE header's machine field: 014c is i386.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$offset" ] && od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

if [ -f "$1" ] && [ "$(pe_machine "$1")" = 014c ]; then
  exec /usr/lib/wine/wine "$@"
fi
exec /usr/lib/wine/wine64 "$@"
