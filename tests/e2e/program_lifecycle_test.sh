#!/usr/bin/env bash
# The real program under Wine: data folder and log header at start, the closing lines
# after Exit, five kept logs after six starts, and a second start that leaves the
# running instance's logs alone.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

dash=----------------------------------------------------------------------
rm -rf "$data_folder"
start_reference_service
set_service_url "$service_url"

# First start: data folder and header.
start_program
first=$program_pid
if wait_log_lines 5 60; then
  expected=$(printf '%s\r\nQuillory (version 1.21.0)\r\n%s\r\nApplication Data [C:/users/%s/AppData/Local/Quillory]\r\n%s\r\n' \
    "$dash" "$dash" "$(id -un)" "$dash")
  actual=$(head -n 5 "$data_folder/logSystem.txt")
  [ "$actual" = "$expected" ] && pass "header" || fail "header was: $(cat -A "$data_folder/logSystem.txt")"
else
  fail "no log header within 60 s"
fi

# Second start while the first runs: a warning box, and the logs stay as they were
# (the running instance may only have added lines to its own).
older_logs() { (cd "$data_folder" && md5sum logSystem.0* 2>/dev/null); }
current_log_kept() {
  local now
  now=$(cat "$data_folder/logSystem.txt")
  [ "${now:0:${#current_before}}" = "$current_before" ]
}
before=$(older_logs)
current_before=$(cat "$data_folder/logSystem.txt")
start_program
second=$program_pid
if window_tool wait-message-box Quillory "An instance is already running." 30; then
  pass "second start shows the box"
else
  fail "second start showed no box"
fi
[ "$before" = "$(older_logs)" ] && current_log_kept && pass "second start left the logs" ||
  fail "second start changed the logs"
window_tool answer-message-box Quillory "An instance is already running." 1
wait_exit "$second" 30 && pass "second instance ended after OK" || fail "second instance still running"
[ "$before" = "$(older_logs)" ] && current_log_kept || fail "second instance's end changed the logs"

# Exit: the closing lines end the log.
exit_program "$first" && {
  last_two=$(tail -n 2 "$data_folder/logSystem.txt" | tr -d '\r')
  if [[ "$last_two" =~ ^\[[A-Z][a-z]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\ Closed\ down\ by\ user\.$'\n'"$dash"$ ]]; then
    pass "closing lines"
  else
    fail "log ended with: $last_two"
  fi
}

# Five more starts: five logs, the previous run in logSystem.001.
for run in 2 3 4 5 6; do
  start_program
  wait_log_lines 5 60 || fail "run $run wrote no header"
  exit_program "$program_pid" || break
done
count=$(ls "$data_folder" | grep -c '^logSystem\.')
[ "$count" -eq 5 ] && pass "five logs after six starts" || fail "$count logs after six starts: $(ls "$data_folder")"
tail -n 1 "$data_folder/logSystem.001" | tr -d '\r' | grep -qx -- "$dash" &&
  tail -n 2 "$data_folder/logSystem.001" | grep -q "Closed down by user." &&
  pass "previous run in logSystem.001" || fail "logSystem.001 does not hold a finished run"

[ "$failures" -eq 0 ]
