#!/usr/bin/env bash
# Quillory's own installer as the build makes it (amd64-unicode, with the x64 program),
# run silently under Wine as a user would: install into a chosen folder; update over a
# running Quillory; update while a program that will not exit holds the file; uninstall
# through the normal path while Quillory runs with its update prompt open. Results are
# read back from disk, the registry, the processes and the loopback report server.
#   installer_e2e.sh <setup.exe> <the Quillory.exe inside it> <stand-in exe> <window_tool exe>
#                    <reference service> <version> <work folder>
set -uo pipefail
installer=$1 quillory_exe=$2 stub_exe=$3 window_tool=$4 reference_service=$5 version=$6
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$7"
source_root=$(cd "$here/../../.." && pwd)

title="Quillory - Corvanta"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
settings_key='HKCU\Software\Quillory'
session_key='HKLM\System\CurrentControlSet\Control\Session Manager'
program_dir_win='C:\Apps\Quillory'  # /D= takes no quotes, so no blank
program_dir="$(c_path Apps/Quillory)"
shortcut="$(c_path "ProgramData/Microsoft/Windows/Start Menu/Programs/Quillory/Quillory.lnk")"

# reg_value KEY NAME: the value's data as `reg query` shows it, or nothing.
reg_value() { "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 \+REG_[A-Z_]\+ \+//p"; }
reg_has_key() { "$WINE" reg query "$1" >/dev/null 2>&1; }
quillory_pids() { pgrep -f 'C:\\Apps\\Quillory\\Quillory\.exe' >/dev/null; }
# until_true SECONDS COMMAND...: true once the command succeeds, false after SECONDS.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
main_dialog_open() { "$WINE" "$window_tool" control-text "$title" 170 2>/dev/null | grep -Eq '^(Status|Error)'; }
pending_renames() { reg_value "$session_key" PendingFileRenameOperations; }
start_installed() {
  "$WINE" "$program_dir_win\\Quillory.exe" >/dev/null 2>&1 &
  program_pid=$!
  extra_pids+=("$program_pid")
}

# Until the reference service runs below, the program asks a closed loopback port, so it
# never reaches out of the machine and each sign-in fails at once instead of waiting out
# its time-outs on the dialog's thread.
wine_run reg add "$settings_key" /v ServiceBaseUrl /t REG_SZ /d "http://127.0.0.1:9" /f

# --- A fresh installation into a folder of the user's choice.
wine_run "$installer" /S "/D=$program_dir_win"
check "program installed" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "uninstaller installed" test -f "$program_dir/Uninstall.exe"
check "start-menu shortcut" test -f "$shortcut"
expect_value() {  # expect_value NAME DATA
  local actual
  actual=$(reg_value "$uninstall_key" "$1")
  check "uninstall entry $1 = $2" test "$actual" = "$2"
}
expect_value DisplayName Quillory
expect_value DisplayVersion "$version"
expect_value Publisher Corvanta
expect_value DisplayIcon "$program_dir_win\\Quillory.exe,0"
expect_value InstallLocation "$program_dir_win"
expect_value UninstallString "\"$program_dir_win\\Uninstall.exe\""
expect_value QuietUninstallString "\"$program_dir_win\\Uninstall.exe\" /S"
expect_value NoModify 0x1
expect_value NoRepair 0x1
size_kb=$(( ($(stat -c %s "$program_dir/Quillory.exe") + $(stat -c %s "$program_dir/Uninstall.exe")) / 1024 ))
check "uninstall entry EstimatedSize is the folder's size in KB" \
  test "$(( $(reg_value "$uninstall_key" EstimatedSize) ))" -ge "$size_kb"
check "install reported with the version" grep -Eq "^/accessInfo.php\?access=app_info&action=install&program=Quillory&version=${version//./\\.}&major=[0-9]+&minor=[0-9]+&os=[A-Za-z_0-9]+&os_timestamp=[0-9]+$" "$work/requests"
check "not started when it was not running" bash -c "sleep 2; ! pgrep -f 'C:\\\\Apps\\\\Quillory\\\\Quillory\\.exe' >/dev/null"

# --- An update while Quillory runs: it is asked to exit, its file is replaced, and it is
# started again. The installed file is first made to differ from the new one.
printf 'older build' >>"$program_dir/Quillory.exe"
start_installed
check "Quillory running before the update" until_true 40 main_dialog_open
wine_run "$installer" /S
status=$?
check "update finished without a restart (exit code $status)" test "$status" -eq 0
check "running Quillory ended" until_true 5 gone "$program_pid"
check "update went to the remembered folder" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "Quillory runs again after the update" until_true 40 main_dialog_open
check "Quillory started again from the installed file" until_true 5 quillory_pids
"$WINE" "$window_tool" post-command "$title" 193 >/dev/null 2>&1
check "restarted Quillory exits on its Exit command" until_true 15 bash -c "! pgrep -f 'C:\\\\Apps\\\\Quillory\\\\Quillory\\.exe' >/dev/null"

# --- An update while a program that will not exit holds the window: after ten seconds
# the silent installer leaves the new file for the next restart and says so.
"$WINE" "$stub_exe" --ignore-exit 'C:\stand-in-asked' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "stand-in running" until_true 40 main_dialog_open
wine_run "$installer" /S
status=$?
check "stand-in was asked to exit" test -f "$(c_path stand-in-asked)"
# 3010, ERROR_SUCCESS_REBOOT_REQUIRED; a Unix exit status keeps its low eight bits.
check "exit code says a restart is needed (3010 & 255, got $status)" test "$status" -eq $((3010 & 255))
check "new file left to replace Quillory.exe at the restart" bash -c "[[ '$(pending_renames)' == *'Quillory.exe.update'* ]]"
check "no second copy started while the old one runs" bash -c "! pgrep -f 'C:\\\\Apps\\\\Quillory\\\\Quillory\\.exe' >/dev/null"
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null
wine_run reg delete "$session_key" /v PendingFileRenameOperations /f
rm -f "$program_dir/Quillory.exe.update"

# --- Uninstall through the normal path (the uninstaller copies itself to a temporary
# folder and runs from there) while Quillory runs with its update prompt open.
"$reference_service" --port 0 --db "$work/service.sqlite3" --seed "$source_root/reference_service/seed/demo.json" \
  --current-version 9.9.9 >"$work/service.out" 2>&1 &
extra_pids+=($!)
check "reference service listening" until_true 10 grep -q '^listening on' "$work/service.out"
service_url="http://127.0.0.1:$(sed -n 's/^listening on .*://p' "$work/service.out")"
wine_run reg add "$settings_key" /v ServiceBaseUrl /t REG_SZ /d "$service_url" /f
wine_run reg add "$settings_key" /v Email /t REG_SZ /d demo@quillory.test /f
wine_run reg add "$settings_key" /v ID /t REG_SZ /d DEMO1234 /f
wine_run reg add "$run_key" /v Quillory /t REG_SZ /d "\"$program_dir_win\\Quillory.exe\"" /f
start_installed
check "update prompt open" "$WINE" "$window_tool" wait-message-box "$title" \
  "An update is available. Would you like to download it?" 30
check "Quillory has written its logs" test -f "$local_appdata/Quillory/logSystem.txt"

wine_run "$program_dir_win\\Uninstall.exe" /S
check "uninstaller finished" until_true 40 bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1 && [ ! -e '$program_dir' ]"
check "Quillory ended (its dialog got Exit)" until_true 5 gone "$program_pid"
check "program folder removed" test ! -e "$program_dir"
check "shortcut removed" test ! -e "$shortcut"
check "uninstall entry removed" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
check "start with Windows removed" test -z "$(reg_value "$run_key" Quillory)"
check "settings key with the stored ID removed" bash -c "! '$WINE' reg query '$settings_key' >/dev/null 2>&1"
check "data folder with logs removed" test ! -e "$local_appdata/Quillory"
check "nothing left for a restart" bash -c "[[ '$(pending_renames)' != *Quillory* ]]"
check "removal reported with the version" grep -Eq "^/accessInfo.php\?access=app_info&action=uninstall&program=Quillory&version=${version//./\\.}&" "$work/requests"
e2e_finish
