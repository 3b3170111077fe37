#!/usr/bin/env bash
# Creates or removes a Wine prefix set to one Windows version, for the tests of the
# version-dependent branches of the plug-in.
#   wine_prefix.sh create <prefix> <vista|win7|win10>
#   wine_prefix.sh remove <prefix>
set -euo pipefail
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
  create)
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wine64 winecfg -v "$3" >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    # What the tests expect the prefix to report, independent of what Wine says.
    echo "$3" >"$prefix/plugin-windows-version"
    ;;
  remove)
    if [ -d "$prefix" ]; then /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
    rm -rf "$prefix"
    ;;
  *) echo "usage: $0 create|remove <prefix> [version]" >&2; exit 2 ;;
esac
