#!/usr/bin/env bash
# The real program under Wine against a service that accepts and never answers, then
# against one that answers a header and then one body byte every half second (which
# resets any receive time-out): the window answers messages throughout, no request is
# held open longer than 5 s, and Exit chosen while requests are pending ends the program
# within a few seconds, with its closing lines once and no request after it.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

limit_ms=5000
# What scheduling under a loaded machine may add to a round trip or a connection's life.
slack_ms=1500
# Exit waits for the request the window's thread is inside, then removes the tray icon:
# Wine's tray takes 2 s to let an icon go on a display without a window manager.
exit_ms=$((limit_ms + 2000 + 2 * slack_ms))
work=$(mktemp -d)

for mode in silent trickle; do
  journal="$work/$mode.txt"
  count() { grep -c "^$1" "$journal"; }
  # Signed in at start, then the tick probes (silent) or probes and signs in again
  # (trickle): the dialog's thread is inside a request most of the time.
  start_quillory --signed-in --server "start_silent_service_for $journal $([ "$mode" = trickle ] && echo trickle)"
  quillory=$program_pid
  wait_output 60 '^[1-9]' count accepted || fail "$mode: no request within 60 s"
  trips=$(window_tool round-trips "Quillory - Corvanta" 20)
  longest_trip=$(sed -n 's/^longest \([0-9]*\) .*/\1/p' <<<"$trips")
  [ -n "$longest_trip" ] && ((longest_trip <= limit_ms + slack_ms)) &&
    pass "$mode: the window answered every message within $longest_trip ms ($trips)" ||
    fail "$mode: the window left a message waiting: '$trips'"

  # A connection accepted and not yet closed is a request under way (the worker's too).
  open_connections() { echo $(($(count accepted) - $(count held))); }
  wait_output 30 '^[1-9]' open_connections ||
    fail "$mode: no request pending at Exit: $(tail -n 4 "$journal" | tr '\n' ' ') log: $(tail -n 5 "$data_folder/logSystem.txt" | tr -d '\r' | tr '\n' '|')"
  exit_at=$(date +%s%N)
  window_tool post-command "Quillory - Corvanta" 193 || fail "$mode: no program window to post Exit to"
  if wait_exit "$quillory" 30; then
    took_ms=$((($(date +%s%N) - exit_at) / 1000000))
    ((took_ms <= exit_ms)) && pass "$mode: Exit ended the program in $took_ms ms" ||
      fail "$mode: Exit took $took_ms ms"
  else
    fail "$mode: program did not end after Exit"
  fi
  accepted_after_exit=$(count accepted)
  sleep 2
  [ "$(count accepted)" -eq "$accepted_after_exit" ] && pass "$mode: no request after Exit" ||
    fail "$mode: $(($(count accepted) - accepted_after_exit)) requests after Exit"

  longest=$(sed -n 's/^held \([0-9]*\) .*/\1/p' "$journal" | sort -n | tail -n 1)
  [ -n "$longest" ] && ((longest <= limit_ms + slack_ms)) && pass "$mode: $(count held) requests, the longest held $longest ms" ||
    fail "$mode: a request was held ${longest:-?} ms: $(tr '\n' ' ' <"$journal")"
  log=$(tr -d '\r' <"$data_folder/logSystem.txt")
  [ "$(grep -c 'Closed down by user\.' <<<"$log")" -eq 1 ] && tail -n 1 <<<"$log" | grep -qx -- '-\{70\}' &&
    pass "$mode: closing lines once" || fail "$mode: log ends with: $(tail -n 3 <<<"$log")"
  [ "$(grep -c '^\[[^ ]*\] Closed thread' <<<"$log")" -eq 1 ] && pass "$mode: the worker was stopped" ||
    fail "$mode: log: $log"
  stop_programs
done

rm -rf "$work"
[ "$failures" -eq 0 ]
