#!/usr/bin/env bash
# ctest's emulator for the Windows test executables: runs one under Wine (wine-run.sh)
# without handing it ctest's output pipes. The first Wine program of a prefix session
# starts the wineserver and Wine's own services (services.exe, explorer.exe, ...), which
# inherit its standard output and error and live until the server stops; ctest waits for
# the end of those pipes, so a test that happened to start them seemed never to end while
# other tests kept the server up. Here the program writes to files, which this script
# passes on as they grow and ends with the program, with its exit status.
#
# The price: a process the test leaves running no longer holds ctest's pipe, so it no
# longer shows as a time-out. Such a leftover is not noticed here; Wine's own processes
# live as long as the server, and tests running side by side share one prefix, so no
# list of the prefix's processes taken at this point could tell a leftover from a
# neighbour's program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=${WINEPREFIX:-$here/../build/windows-x64/wineprefix}
# The output files live beside the prefix, one pair per run (the executable, its test
# filter and this script's id). scripts/wine_session.sh sweeps the folder when a session
# starts: ctest's time-out kills this script with SIGKILL, which no trap sees.
outputs="$prefix.test-output"
mkdir -p "$outputs"
filter=""
for arg in "$@"; do
  case $arg in --gtest_filter=*) filter=${arg#--gtest_filter=} ;; esac
done
name=$(basename "$1" .exe)${filter:+-$filter}
name=$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_' | cut -c1-120)-$$
out="$outputs/$name.out"
err="$outputs/$name.err"
trap 'rm -f "$out" "$err"' EXIT
"$here/wine-run.sh" "$@" >"$out" 2>"$err" &
program=$!
# An interrupt or a TERM (Ctrl-C, a caller's kill) stops the program too.
trap 'kill "$program" 2>/dev/null' TERM INT HUP
tail -n +1 -s 0.2 -f --pid="$program" "$out" &
out_tail=$!
tail -n +1 -s 0.2 -f --pid="$program" "$err" >&2 &
err_tail=$!
wait "$program"
status=$?
wait "$out_tail" "$err_tail"
exit "$status"
