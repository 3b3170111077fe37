#!/usr/bin/env bash
# ctest's emulator for the Windows test executables: runs one under Wine (wine-run.sh)
# without handing it ctest's output pipes. The first Wine program of a prefix session
# starts the wineserver and Wine's own services (services.exe, explorer.exe, ...), which
# inherit its standard output and error and live until the server stops; ctest waits for
# the end of those pipes, so a test that happened to start them seemed never to end while
# other tests kept the server up. Here the program writes to files, which this script
# passes on as they grow and ends with the program, with its exit status.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$here/wine-run.sh" "$@" >"$out" 2>"$err" &
program=$!
# A stop of this script (ctest's time-out) stops the program too.
trap 'kill "$program" 2>/dev/null' TERM INT HUP
tail -n +1 -s 0.2 -f --pid="$program" "$out" &
out_tail=$!
tail -n +1 -s 0.2 -f --pid="$program" "$err" >&2 &
err_tail=$!
wait "$program"
status=$?
wait "$out_tail" "$err_tail"
exit "$status"
