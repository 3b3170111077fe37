# Helpers for end-to-end scripts that run the real program under Wine. Sourced.
# Needs: QUILLORY_EXE, WINDOW_TOOL; uses the caller's WINEPREFIX and DISPLAY.

e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run="$e2e_root/cmake/wine-run.sh"
: "${WINEPREFIX:=$e2e_root/build/windows-x64/wineprefix}"
export WINEPREFIX
data_folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillory"
program_pids=()
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

stop_programs() {
  local pid
  for pid in "${program_pids[@]}"; do kill "$pid" 2>/dev/null; done
  program_pids=()
}
trap stop_programs EXIT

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

window_tool() { "$wine_run" "$WINDOW_TOOL" "$@"; }

# Ends the running program the way the tray menu's "Exit" does.
exit_program() {
  local pid=$1
  window_tool post-command "Quillory - Corvanta" 193 || { fail "no program window to post Exit to"; return 1; }
  wait_exit "$pid" 30 || { fail "program did not end after Exit"; return 1; }
}
