#!/usr/bin/env bash
# The real program under Wine: data folder and log header at start; a second start, also
# against an instance this user may not open, that leaves every log byte as it was; the
# same closing lines in the same order whichever way the run ends (Exit, WM_QUIT, the end
# of the session, after which the program ends by itself), none at a cancelled end of the
# session, which leaves the program running whole; five kept logs after six starts.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
: "${QUILLORY_VERSION:?the project version, set by ctest}"
source "$(dirname "$0")/wine_program.sh"

dash=----------------------------------------------------------------------
dialog="Quillory - Corvanta"
box="An instance is already running."

# Every log file's bytes.
all_logs() { (cd "$data_folder" && md5sum logSystem.* 2>/dev/null); }

# Waits until the running instance has started its worker and then written nothing for
# two seconds.
wait_log_quiet() {
  local i size last=-1 still=0
  for ((i = 0; i < 300; i++)); do
    size=$(stat -c %s "$data_folder/logSystem.txt" 2>/dev/null || echo 0)
    if grep -q 'Initialized thread' "$data_folder/logSystem.txt" 2>/dev/null && [ "$size" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 20 ] && return 0
    else
      still=0
    fi
    last=$size
    sleep 0.1
  done
  return 1
}

# The run's shutdown, byte for byte from the worker's end to the end of the file, time
# stamps dropped: the worker's end, the icon's removal, the closing line and the dash
# line, once each, in this order, and nothing after.
check_closing_lines() {
  local way=$1 closing=$2 thread actual expected
  thread=$(sed -n 's/.*Initialized thread \[\([0-9]*\)\].*/\1/p' "$data_folder/logSystem.txt" | tr -d '\r')
  actual=$(sed -n "/Closed thread \[$thread\]/,\$p" "$data_folder/logSystem.txt" |
    sed 's/^\[[A-Z][a-z][a-z]-[0-9][0-9]\]\[[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\] //' | od -An -c)
  expected=$(printf 'Closed thread [%s]\r\nTray icon removed\r\n%s\r\n%s\r\n' "$thread" "$closing" "$dash" | od -An -c)
  if [ "$actual" = "$expected" ] && [ "$(grep -c 'Closed down by' "$data_folder/logSystem.txt")" -eq 1 ]; then
    pass "closing lines after $way"
  else
    fail "closing lines after $way: $(tail -n 6 "$data_folder/logSystem.txt" | cat -A)"
  fi
}

# First start: data folder and header.
start_quillory
first=$program_pid
if wait_log_lines 5 60; then
  expected=$(printf '%s\r\nQuillory (version %s)\r\n%s\r\nApplication Data [C:/users/%s/AppData/Local/Quillory]\r\n%s\r\n' \
    "$dash" "$QUILLORY_VERSION" "$dash" "$(id -un)" "$dash")
  actual=$(head -n 5 "$data_folder/logSystem.txt")
  [ "$actual" = "$expected" ] && pass "header" || fail "header was: $(cat -A "$data_folder/logSystem.txt")"
else
  fail "no log header within 60 s"
fi

# Second start while the first runs: a warning box, and every log byte stays as it was.
wait_log_quiet || fail "the running instance's log never became quiet"
before=$(all_logs)
start_program
second=$program_pid
window_tool wait-message-box Quillory "$box" 30 && pass "second start shows the box" || fail "second start showed no box"
[ "$before" = "$(all_logs)" ] && pass "second start left the logs" || fail "second start changed the logs"
window_tool answer-message-box Quillory "$box" 1
wait_exit "$second" 30 && pass "second instance ended after OK" || fail "second instance still running"
[ "$before" = "$(all_logs)" ] || fail "second instance's end changed the logs"

# Exit: the closing lines end the log.
exit_program "$first" && check_closing_lines Exit "Closed down by user."

# An instance that this user may not open (one started elevated) counts as running too.
holder_out=$(mktemp)
"$wine_run" "$WINDOW_TOOL" hold-mutex "<Corvanta> This is Quillory <Corvanta>" 60 >"$holder_out" &
holder_pid=$!
helper_pids+=("$holder_pid")
wait_output 30 '^held' cat "$holder_out" || fail "could not hold the instance mutex"
before=$(all_logs)
start_program
window_tool wait-message-box Quillory "$box" 30 && pass "an instance this user may not open shows the box" ||
  fail "no box for an instance this user may not open"
window_tool answer-message-box Quillory "$box" 1
wait_exit "$program_pid" 30 || fail "start beside an instance it may not open is still running"
[ "$before" = "$(all_logs)" ] && pass "start beside an instance it may not open left the logs" ||
  fail "start beside an instance it may not open changed the logs"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null
rm -f "$holder_out"

# Five more starts, ended in each of the other ways: five logs, the previous run in
# logSystem.001.
for run in 2 3 4 5 6; do
  start_program
  run_pid=$program_pid
  wait_log_lines 5 60 || fail "run $run wrote no header"
  wait_log_quiet || fail "run $run never became quiet"
  case $run in
    2)
      window_tool post-message "$dialog" 0x0012 0 0  # WM_QUIT
      wait_exit "$run_pid" 30 && check_closing_lines WM_QUIT "Closed down by user." ||
        fail "program did not end after WM_QUIT"
      ;;
    3)
      # The end of the session asked for, then cancelled: the program runs on whole, its
      # worker, icon and log included, and still refuses a second start.
      answer=$(window_tool send-message "$dialog" 0x0011 0 0 | tr -d '\r')  # WM_QUERYENDSESSION
      [ "$answer" = 1 ] && pass "the end of the session may come" || fail "WM_QUERYENDSESSION answered '$answer'"
      window_tool send-message "$dialog" 0x0016 0 0 >/dev/null  # WM_ENDSESSION, cancelled
      grep -q 'Closed down by' "$data_folder/logSystem.txt" && fail "closing lines at the question or the cancel"
      before=$(all_logs)
      start_program
      window_tool wait-message-box Quillory "$box" 30 && pass "a second start is refused after a cancelled end of the session" ||
        fail "no box for a second start after a cancelled end of the session"
      window_tool answer-message-box Quillory "$box" 1
      wait_exit "$program_pid" 30 || fail "second start after a cancelled end of the session is still running"
      [ "$before" = "$(all_logs)" ] || fail "second start after a cancelled end of the session changed the logs"
      # Exit then stops the worker and removes the icon that ran on.
      exit_program "$run_pid" && check_closing_lines "a cancelled end of the session" "Closed down by user."
      ;;
    4 | 5)
      # The session ends, for the Restart Manager (ENDSESSION_CLOSEAPP) or for good: the
      # shutdown is done when WM_ENDSESSION returns, since Windows may end the process
      # then; and the program ends by itself, since Windows may also leave it running.
      [ "$run" = 4 ] && way=1 || way=0
      window_tool send-message "$dialog" 0x0011 0 "$way" >/dev/null
      window_tool send-message "$dialog" 0x0016 1 "$way" >/dev/null  # WM_ENDSESSION, ending
      tail -n 1 "$data_folder/logSystem.txt" | tr -d '\r' | grep -qx -- "$dash" &&
        pass "closing lines written within WM_ENDSESSION (lParam $way)" ||
        fail "no closing lines when WM_ENDSESSION (lParam $way) returned"
      wait_exit "$run_pid" 30 && check_closing_lines "the end of the session (lParam $way)" "Closed down by system." ||
        fail "program still running after WM_ENDSESSION (lParam $way)"
      ;;
    *)
      exit_program "$run_pid" || break
      ;;
  esac
done
count=$(ls "$data_folder" | grep -c '^logSystem\.')
[ "$count" -eq 5 ] && pass "five logs after six starts" || fail "$count logs after six starts: $(ls "$data_folder")"
tail -n 1 "$data_folder/logSystem.001" | tr -d '\r' | grep -qx -- "$dash" &&
  tail -n 2 "$data_folder/logSystem.001" | grep -q "Closed down by system." &&
  pass "previous run in logSystem.001" || fail "logSystem.001 does not hold a finished run"

[ "$failures" -eq 0 ]
