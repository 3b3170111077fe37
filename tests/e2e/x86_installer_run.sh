#!/usr/bin/env bash
# The shipped x86-ansi installer as a user meets it on 64-bit Windows, under WoW64: a
# silent install for the user into the user's programs folder with its entry under HKCU,
# the installed 32-bit program started, then the silent uninstall as its
# QuietUninstallString says while it runs, which ends it and leaves nothing of Quillory on
# drive C, nothing running, nothing in the temporary folder and nothing pending for the
# restart once it has returned; then the same for all users (/ALLUSERS):
# "Program Files (x86)" and the entry in the 32-bit view of HKLM. Needs a machine that
# runs 32-bit code. Prints "PASS <check>" or "FAIL <check>" per check; exits non-zero on
# a failure.
#   x86_installer_run.sh <Quillory-<version>-setup.exe> <the Quillory.exe it holds>
#                        <run_command_line.exe> <work folder> [<64-bit run_command_line.exe>]
set -uo pipefail
installer=$(realpath "$1")
quillory_exe=$(realpath "$2")
run_command_line=$(realpath "$3")
work=$(realpath -m "$4")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/wine_session.sh"
loader32=/usr/lib/wine/wine
wine64_run() { "$root/cmake/wine-run.sh" "$@" >/dev/null 2>&1; }
reg_lacks() { ! wine64_run reg query "$@"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

failures=0
check() {  # check <name> <command...>
  local name=$1
  shift
  if "$@"; then echo "PASS x86 installer: $name"; else echo "FAIL x86 installer: $name"; failures=$((failures + 1)); fi
}

report_pid=""
program_pid=""
finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$report_pid" ] && kill "$report_pid" 2>/dev/null && wait "$report_pid" 2>/dev/null
  wine_session_stop
}
trap finish EXIT

rm -rf "$work"
mkdir -p "$work"
wine_session_start test "$work/prefix" || { echo "FAIL x86 installer: Wine session"; exit 1; }
drive_c=$WINEPREFIX/drive_c
local_appdata="$drive_c/users/$(id -un)/AppData/Local"
data_folder="$local_appdata/Quillory"
user_uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
machine_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
session_key='HKLM\System\CurrentControlSet\Control\Session Manager'

# The plug-in's reports go to a loopback server that notes each request's path; the
# program's service address is a loopback port where nothing listens.
python3 - "$work/port" "$work/requests" <<'PY' &
import http.server, os, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a") as journal:
            journal.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".tmp", "w") as port:
    port.write(str(server.server_address[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
PY
report_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
: >>"$work/requests"
closed_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
wine64_run reg add 'HKCU\Software\Corvanta' /v ReportBaseUrl /t REG_SZ /d "http://127.0.0.1:$(cat "$work/port")" /f

source "$root/tests/plugin/scripts/prefix_processes.sh"
# The temporary folder's names and the uninstaller copy's folder in %LOCALAPPDATA%.
temp_dir="$drive_c/users/$(id -un)/Temp"
temp_names() { { (cd "$temp_dir" && find . -mindepth 1); find "$local_appdata/Quillory-uninstall" 2>/dev/null; } | sort; }

# Everything named for Quillory on drive C, outside Windows' own and temporary folders.
quillory_files() {
  (cd "$drive_c" && find . -path ./windows -prune -o -iname '*quillory*' -print | grep -iv '/temp/' | sort)
}
quillory_files >"$work/files-before"

# reg_value KEY NAME [VIEW]: the value's data as `reg query` shows it, or nothing.
reg_value() {
  "$root/cmake/wine-run.sh" reg query "$1" /v "$2" ${3:+"$3"} 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 \+REG_[A-Z_]\+ \+//p"
}
log_has() {  # log_has <seconds> <pattern>
  local i
  for ((i = 0; i < $1 * 4; i++)); do
    grep -q -- "$2" "$data_folder/logSystem.txt" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}

# install_run MODE ARGUMENTS: one mode's install, run of the program, and silent uninstall.
#   MODE "user": %LOCALAPPDATA%\Programs\Quillory, HKCU; "all users": Program Files (x86), HKLM
install_run() {
  local mode=$1 key=$user_uninstall_key view="" program_dir="$local_appdata/Programs/Quillory"
  shift
  if [ "$mode" = "all users" ]; then
    key=$machine_uninstall_key view=/reg:32 program_dir="$drive_c/Program Files (x86)/Quillory"
  fi
  local program_dir_win status
  program_dir_win=$("$root/cmake/wine-run.sh" winepath -w "$program_dir" 2>/dev/null | tr -d '\r')
  "$loader32" "$installer" /S "$@" >/dev/null 2>&1
  status=$?
  check "$mode: installed (exit code 0, got $status)" test "$status" -eq 0
  check "$mode: program in $program_dir_win" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
  check "$mode: the entry names the folder" test "$(reg_value "$key" InstallLocation $view)" = "$program_dir_win"
  if [ "$mode" = "all users" ]; then
    check "$mode: nothing in the 64-bit Program Files" test ! -e "$drive_c/Program Files/Quillory"
    check "$mode: no entry in the 64-bit view" reg_lacks "$key" /reg:64
  fi
  check "$mode: install reported" grep -Eq '^/accessInfo.php\?access=app_info&action=install&program=Quillory&' "$work/requests"

  # The installed program runs: its log header, then its first request fails on the
  # closed port (each uninstall removes the setting with the rest of the user's settings).
  wine64_run reg add 'HKCU\Software\Quillory' /v ServiceBaseUrl /t REG_SZ /d "http://127.0.0.1:$closed_port" /f
  rm -f "$data_folder/logSystem.txt"
  "$loader32" "$program_dir_win\\Quillory.exe" >/dev/null 2>&1 &
  program_pid=$!
  check "$mode: installed program wrote its log header" log_has 60 '^Quillory (version '
  check "$mode: installed program reached for the service" log_has 60 'InternetOpenUrl() failed \[12029\]'
  check "$mode: installed program still running" kill -0 "$program_pid"
  # Started with Windows, as the program's option sets it.
  wine64_run reg add "$run_key" /v Quillory /t REG_SZ /d "\"$program_dir_win\\Quillory.exe\"" /f

  # The uninstall as the entry's QuietUninstallString starts it, verbatim: it returns when
  # the removal is done (cmd waits for the uninstaller's copy in %LOCALAPPDATA% and deletes
  # it), with 0; nothing of it runs on or stays there or in the temporary folder.
  local quiet temp_before running
  quiet=$(reg_value "$key" QuietUninstallString $view)
  temp_before=$(temp_names)
  if [ "$mode" = "all users" ]; then
    # The copy's refusal without administrator rights comes back through cmd as 2.
    "$loader32" "$run_command_line" --as-standard-user "$quiet" >/dev/null 2>&1
    status=$?
    check "$mode: without administrator rights the silent uninstall ends with 2 through cmd (got $status)" test "$status" -eq 2
    check "$mode: refused: program and entry kept" test -f "$program_dir/Quillory.exe" -a -n "$(reg_value "$key" InstallLocation $view)"
    check "$mode: refused: nothing left in the temporary folder" test "$(temp_names)" = "$temp_before"
  fi
  "$loader32" "$run_command_line" "$quiet" >/dev/null 2>&1
  status=$?
  running=$(uninstall_processes)
  check "$mode: silent uninstall finished with 0 (got $status; ran $quiet)" test "$status" -eq 0
  local left
  left=$(ls -A "$program_dir" 2>/dev/null)
  check "$mode: program folder gone when it returned (left: ${left//$'\n'/ })" test ! -e "$program_dir"
  check "$mode: nothing of the uninstall runs after it returned (running: ${running//$'\n'/; })" test -z "$running"
  check "$mode: nothing left in the temporary folder (now: $(temp_names | tr '\n' ' '))" test "$(temp_names)" = "$temp_before"
  timeout 120 /usr/lib/wine/wineserver -w
  check "$mode: running program ended by the uninstaller" ended "$program_pid"
  wait "$program_pid" 2>/dev/null
  program_pid=""
  quillory_files >"$work/files-after"
  check "$mode: no file or folder of Quillory left on drive C" diff "$work/files-before" "$work/files-after"
  check "$mode: uninstall entry removed" reg_lacks "$key" $view
  check "$mode: start with Windows removed" reg_lacks "$run_key" /v Quillory
  local pending
  pending=$(reg_value "$session_key" PendingFileRenameOperations)
  check "$mode: nothing left for the restart (pending: $pending)" test -z "$pending"
  check "$mode: removal reported" grep -Eq '^/accessInfo.php\?access=app_info&action=uninstall&program=Quillory&' "$work/requests"
  # A reinstall started the moment the silent uninstall returns keeps its files and entry.
  "$loader32" "$installer" /S "$@" >/dev/null 2>&1
  "$loader32" "$run_command_line" "$(reg_value "$key" QuietUninstallString $view)" >/dev/null 2>&1
  status=$?
  "$loader32" "$installer" /S "$@" >/dev/null 2>&1
  local reinstall_status=$?
  sleep 3
  check "$mode: uninstall (0, got $status), then a reinstall at once (0, got $reinstall_status)" \
    test "$status" -eq 0 -a "$reinstall_status" -eq 0
  check "$mode: the reinstall's files and entry stay" \
    test -f "$program_dir/Quillory.exe" -a -f "$program_dir/Uninstall.exe" -a "$(reg_value "$key" InstallLocation $view)" = "$program_dir_win"
  "$loader32" "$run_command_line" "$(reg_value "$key" QuietUninstallString $view)" >/dev/null 2>&1
  check "$mode: removed again" test ! -e "$program_dir"
  : >"$work/requests"
}

# The checks of what an uninstall leaves find what is there: a 32-bit cmd that runs on,
# and a file planted in the temporary folder.
temp_before=$(temp_names)
"$loader32" cmd /c ping -n 60 127.0.0.1 >/dev/null 2>&1 &
lingering=$!
for _ in $(seq 40); do [ -n "$(uninstall_processes)" ] && break; sleep 0.25; done
check "control: a cmd that runs on is found" test -n "$(uninstall_processes)"
for pid in $(pgrep -f -i 'ping|cmd\.exe'); do
  { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && kill "$pid" 2>/dev/null
done
wait "$lingering" 2>/dev/null
touch "$temp_dir/planted.tmp"
check "control: a file planted in the temporary folder is found" test "$(temp_names)" != "$temp_before"
rm -f "$temp_dir/planted.tmp"
mkdir "$local_appdata/Quillory-uninstall"
check "control: a copy's folder left in %LOCALAPPDATA% is found" test "$(temp_names)" != "$temp_before"
rmdir "$local_appdata/Quillory-uninstall"
install_run user
# Without administrator rights (Administrators for deny only in its token): refused.
"$loader32" "$run_command_line" --as-standard-user "\"$("$root/cmake/wine-run.sh" winepath -w "$installer" 2>/dev/null |
  tr -d '\r')\" /S /ALLUSERS" >/dev/null 2>&1
status=$?
check "all users without administrator rights: refused (exit code 2, got $status)" test "$status" -eq 2
check "all users without administrator rights: nothing in Program Files (x86)" test ! -e "$drive_c/Program Files (x86)/Quillory"
install_run "all users" /ALLUSERS

# SYSTEM's profile lies under System32, and deployment tools are often 64-bit programs: a
# 64-bit caller must get a 32-bit cmd, or the 32-bit copy it makes under System32 cannot
# read its own file through the redirection to SysWOW64. Control: the 64-bit cmd fails.
if [ -n "${5:-}" ]; then
  run_command_line64=$(realpath "$5")
  volatile='HKCU\Volatile Environment'
  own_local=$(reg_value "$volatile" LOCALAPPDATA)
  wine64_run reg add "$volatile" /v LOCALAPPDATA /t REG_SZ /d 'C:\windows\system32\config\quillory-test\AppData\Local' /f
  "$loader32" "$installer" /S /ALLUSERS >/dev/null 2>&1
  quiet=$(reg_value "$machine_uninstall_key" QuietUninstallString /reg:32)
  program_dir="$drive_c/Program Files (x86)/Quillory"
  "$root/cmake/wine-run.sh" "$run_command_line64" "${quiet/SysWOW64\\cmd.exe/system32\\cmd.exe}" >/dev/null 2>&1
  status=$?
  check "control: under System32 the 64-bit cmd's 32-bit copy does not finish (got $status)" \
    test "$status" -ne 0 -a -f "$program_dir/Uninstall.exe"
  "$root/cmake/wine-run.sh" "$run_command_line64" "$quiet" >/dev/null 2>&1
  status=$?
  check "a 64-bit caller, the profile under System32: silent uninstall ends with 0 (got $status)" test "$status" -eq 0
  check "a 64-bit caller, the profile under System32: program folder gone" test ! -e "$program_dir"
  wine64_run reg add "$volatile" /v LOCALAPPDATA /t REG_SZ /d "$own_local" /f
fi

exit $((failures > 0))
