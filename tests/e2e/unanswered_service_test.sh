#!/usr/bin/env bash
# The real program under Wine against a service that accepts and never answers: no
# request made on the dialog's thread (sign-in, the reachability probe) is held open
# longer than 5 s, and Exit chosen while one is pending ends the program as soon as it
# gives up, with the closing lines once. Then an unusable address setting: nothing is
# asked anywhere, one error line says why, and the status shows no internet access.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

limit_ms=5000
# What the server's own timing may add to a connection's life under a loaded machine.
slack_ms=1000
work=$(mktemp -d)
silent="$work/silent.txt"
count() { grep -c "^$1" "$silent"; }

# With the account stored, the program signs in at start (three requests) and then
# probes once a tick; the worker asks nothing while the service is unreachable, so every
# connection here is the dialog thread's. Exit is chosen during a probe.
start_quillory --signed-in --server "start_silent_service_for $silent"
quillory=$program_pid
wait_output 60 '^4$' count held || fail "fewer than four requests gave up within 60 s: $(tr '\n' ' ' <"$silent")"
# A connection accepted and not yet closed is a request under way.
open_connections() { echo $(($(count accepted) - $(count held))); }
wait_output 30 '^[1-9]' open_connections || fail "no new request after the fourth gave up"
window_tool post-command "Quillory - Corvanta" 193 || fail "no program window to post Exit to"
accepted_at_exit=$(count accepted)
if wait_exit "$quillory" 30; then
  # Shutdown's first line comes in the second in which the pending request gave up, or
  # the next (the log's time stamps count seconds); nothing was asked after Exit.
  gave_up=$(($(sed -n 's/^held [0-9]* //p' "$silent" | tail -n 1) / 1000))
  stamps="$(date -d "@$gave_up" '+[%b-%d][%H:%M:%S]') $(date -d "@$((gave_up + 1))" '+[%b-%d][%H:%M:%S]')"
  stopped=$(grep -o '^\[[^ ]*\] Closed thread' "$data_folder/logSystem.txt" | cut -d' ' -f1)
  [[ " $stamps " == *" $stopped "* ]] && [ "$(count accepted)" -eq "$accepted_at_exit" ] &&
    pass "Exit shut down as soon as the pending request gave up ($stopped)" ||
    fail "Exit shut down at $stopped, the last request gave up at $stamps; $(count accepted) requests after $accepted_at_exit"
else
  fail "program did not end after Exit"
fi
longest=$(sed -n 's/^held \([0-9]*\) .*/\1/p' "$silent" | sort -n | tail -n 1)
((longest <= limit_ms + slack_ms)) && pass "$(count held) requests, the longest held $longest ms" ||
  fail "a request was held $longest ms: $(tr '\n' ' ' <"$silent")"
# The update check is due (no setting turns it off), but while the service is
# unreachable the probe is each tick's one request.
probes=$(grep -c '^request /access/internet-check.php' "$silent")
checks=$(grep -c '^request /access/get-current-version.php' "$silent")
((probes >= 2 && checks == 0)) && pass "while unreachable: $probes probes, no update check" ||
  fail "while unreachable: $probes probes, $checks update checks"
[ "$(grep -c 'Closed down by user\.' "$data_folder/logSystem.txt")" -eq 1 ] &&
  tail -n 1 "$data_folder/logSystem.txt" | tr -d '\r' | grep -qx -- '-\{70\}' &&
  pass "closing lines once" || fail "log ends with: $(tail -n 3 "$data_folder/logSystem.txt")"

# An unusable setting: a scheme other than http and https, at the same server.
accepted=$(count accepted)
set_service_url "ftp://127.0.0.1:$silent_port"
start_program
wait_output 30 '^Error: no internet access' status_line && pass "unusable address shows no internet access" ||
  fail "status is '$(status_line)'"
sleep 2
[ "$(count accepted)" -eq "$accepted" ] && pass "unusable address asks nothing" || fail "a request reached the server"
log=$(tr -d '\r' <"$data_folder/logSystem.txt")
[ "$(grep -c "\[ERROR\] ServiceBaseUrl \[ftp://127.0.0.1:$silent_port\] is not usable" <<<"$log")" -eq 1 ] &&
  pass "unusable address logged once" || fail "log: $log"
grep -q 'RetrieveDataUrl' <<<"$log" && fail "a request was tried: $log" || pass "no request tried, built-in address included"
exit_program "$program_pid"

rm -rf "$work"
[ "$failures" -eq 0 ]
