# Helpers for end-to-end scripts that run the real program under Wine. Sourced.
# Needs: QUILLORY_EXE, WINDOW_TOOL, REFERENCE_SERVICE; uses the caller's WINEPREFIX and
# DISPLAY. Every process started here is stopped when the script ends.
#
# The one start-up of every script:
#   start_quillory [--signed-in] [--no-update-check] [--server COMMAND] [SERVICE ARGS...]
#     starts a service and the program pointed at it, with an empty data folder and only
#     the settings asked for (the runs share one prefix's registry, and what one run left
#     there, such as "CheckForUpdate" "false", must not decide the next):
#     - the reference service with the demo data and SERVICE ARGS (for example
#       --current-version 1.22.0), or, with --server, COMMAND: any function or program
#       that starts a server of its own and sets server_url (start_silent_service_for
#       FILE is one: it accepts and never answers);
#     - --signed-in stores the demo account first and waits for "Status: okay" (not with
#       --server, whose server need not answer);
#     - --no-update-check stores "CheckForUpdate" "false"; without it the update check
#       runs, as at a first start.
#     Sets service_url (the address the program asks), program_pid; service_pid and
#     service_port for the reference service. False when the sign-in was awaited and
#     did not come (already reported through fail).
#   Then: pass/fail, wait_output, status_line, window_tool, exit_program PID,
#   wait_exit PID SECONDS, wait_log_lines N SECONDS, check_slow_service_was_no_lost_connection;
#   the log is $data_folder/logSystem.txt.

e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run="$e2e_root/cmake/wine-run.sh"
: "${WINEPREFIX:=$e2e_root/build/windows-x64/wineprefix}"
export WINEPREFIX
data_folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillory"
program_pids=()
helper_pids=()
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

stop_programs() {
  local pid
  for pid in "${program_pids[@]}" "${helper_pids[@]}"; do kill "$pid" 2>/dev/null; done
  program_pids=()
  helper_pids=()
}
trap stop_programs EXIT

# Starts the reference web service with the demo data on SERVICE_PORT (a free port when
# unset); sets service_url and service_port. service_url is SERVICE_ORIGIN (scheme and
# host, http://127.0.0.1 when unset) and the port: https://localhost for a service
# started with --tls-cert/--tls-key.
start_reference_service() {
  local out
  out=$(mktemp)
  "$REFERENCE_SERVICE" --port "${SERVICE_PORT:-0}" --db "$(mktemp -u).sqlite3" --seed "$e2e_root/reference_service/seed/demo.json" \
    --journal "${SERVICE_JOURNAL:-/dev/null}" "$@" >"$out" &
  service_pid=$!
  helper_pids+=("$service_pid")
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q '^listening on' "$out" && break
    sleep 0.1
  done
  service_port=$(sed -n 's/^listening on .*://p' "$out")
  service_url="${SERVICE_ORIGIN:-http://127.0.0.1}:$service_port"
  rm -f "$out"
}

# Starts a service that accepts and never answers on port `$2` (a free one when empty),
# printing "accepted", "request <target>" and "held <ms> <epoch ms>" per connection into
# file `$1` (see the script); sets silent_port. With `$3` = trickle it answers a header
# and then one body byte every half second instead. Further arguments go to the script
# (--upstream URL --hold TEXTS: answer as URL but for the requests held).
start_silent_service() {
  local out=$1 port_file i
  port_file=$(mktemp -u)
  python3 "$e2e_root/tests/e2e/silent_service.py" "$port_file" ${2:+"$2"} ${3:+"--$3"} "${@:4}" >"$out" &
  helper_pids+=($!)
  for ((i = 0; i < 100; i++)); do
    [ -s "$port_file" ] && break
    sleep 0.1
  done
  silent_port=$(cat "$port_file")
  rm -f "$port_file"
}

# For start_quillory --server: the silent service, its connections written to `$1`;
# `$2` = trickle for the trickling one.
start_silent_service_for() {
  start_silent_service "$1" "" "${2:-}"
  server_url="http://127.0.0.1:$silent_port"
}

start_quillory() {
  local signed_in=0 no_update_check=0 server=""
  while [ $# -gt 0 ]; do
    case $1 in
      --signed-in) signed_in=1 ;;
      --no-update-check) no_update_check=1 ;;
      --server) server=$2; shift ;;
      *) break ;;
    esac
    shift
  done
  rm -rf "$data_folder"
  remove_settings
  if [ -n "$server" ]; then
    server_url=""
    eval "$server"
    service_url=$server_url
  else
    start_reference_service "$@"
  fi
  set_service_url "$service_url"
  [ "$signed_in" = 1 ] && store_demo_account
  [ "$no_update_check" = 1 ] && "$wine_run" reg add 'HKCU\Software\Quillory' /v CheckForUpdate /t REG_SZ /d false /f >/dev/null
  start_program
  if [ "$signed_in" = 1 ] && [ -z "$server" ]; then
    wait_output 30 '^Status: okay' status_line || { fail "not signed in: status is '$(status_line)'"; return 1; }
  fi
  return 0
}

# Removes every setting of the program: its key and the "start with Windows" value.
remove_settings() {
  "$wine_run" reg delete 'HKCU\Software\Quillory' /f >/dev/null 2>&1
  "$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Quillory /f >/dev/null 2>&1
  return 0
}

# Points the program at `url`; a running program reads it when its options are stored.
set_service_url() {
  "$wine_run" reg add 'HKCU\Software\Quillory' /v ServiceBaseUrl /t REG_SZ /d "$1" /f >/dev/null
}

# Signs the program in at its next start with the demo account.
store_demo_account() {
  "$wine_run" reg add 'HKCU\Software\Quillory' /v Email /t REG_SZ /d demo@quillory.test /f >/dev/null
  "$wine_run" reg add 'HKCU\Software\Quillory' /v ID /t REG_SZ /d DEMO1234 /f >/dev/null
}

# Waits until `command...` prints a line matching `pattern`; false after `seconds`.
wait_output() {
  local seconds=$1 pattern=$2 i
  shift 2
  for ((i = 0; i < seconds * 4; i++)); do
    "$@" 2>/dev/null | grep -qE -- "$pattern" && return 0
    sleep 0.25
  done
  return 1
}

status_line() { window_tool control-text "Quillory - Corvanta" 170; }

start_program() {
  "$wine_run" "$QUILLORY_EXE" &
  program_pid=$!
  program_pids+=("$program_pid")
}

# Waits until the process ends; false after `seconds`.
wait_exit() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until the log holds at least `lines` lines.
wait_log_lines() {
  local lines=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    [ -f "$data_folder/logSystem.txt" ] && [ "$(wc -l <"$data_folder/logSystem.txt")" -ge "$lines" ] && return 0
    sleep 0.1
  done
  return 1
}

# Against a slow service that answers: the tray never said "No internet access", and no
# request cut by the message's budget was logged as an error.
check_slow_service_was_no_lost_connection() {
  if grep -q 'No internet access' "$QUILLORY_TRAY_JOURNAL"; then
    fail "the tray said 'No internet access' against a service that answers"
  else
    pass "the tray never said 'No internet access'"
  fi
  if grep -q '\[ERROR\]' "$data_folder/logSystem.txt"; then
    fail "errors logged: $(grep '\[ERROR\]' "$data_folder/logSystem.txt" | head -n 3 | tr '\n' '|')"
  else
    pass "no error logged"
  fi
}

window_tool() { "$wine_run" "$WINDOW_TOOL" "$@"; }

# Ends the running program the way the tray menu's "Exit" does.
exit_program() {
  local pid=$1
  window_tool post-command "Quillory - Corvanta" 193 || { fail "no program window to post Exit to"; return 1; }
  wait_exit "$pid" 30 || { fail "program did not end after Exit"; return 1; }
}
