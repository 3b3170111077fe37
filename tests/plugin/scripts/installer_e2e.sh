#!/usr/bin/env bash
# Quillory's own installer as the build makes it (amd64-unicode, with the x64 program),
# run silently under Wine as a user would: for the user by default (HKCU entry), into a
# chosen folder; update over a
# running Quillory; an update into another folder refused, the installation left as it
# was; update while a Quillory that no installer finds by its window holds
# the file (moved aside, restart pending) or locks it (fails, nothing changed); update
# while an update prompt opens after Exit; the silent uninstall as the uninstall entry
# runs it, while Quillory runs with its update prompt open; the default folder of each
# mode, each mode refused while the other holds Quillory, and a reinstall the moment a
# silent uninstall returns; after each silent uninstall, nothing of it still runs and
# nothing of it is left in the temporary folder; folder and temporary-folder names that
# cmd treats specially; a Quillory in another session (a stand-in helper answers for it);
# a file that Quillory did not install in the folder. Results are
# read back from disk, the registry, the processes and the loopback report server.
#   installer_e2e.sh <setup.exe> <the Quillory.exe inside it> <stand-in exe> <window_tool exe>
#                    <run_command_line exe> <reference service> <version> <work folder>
#                    <folder of a stand-in installer helper and the Corvanta plug-in>
#                    <the real installer helper, amd64-unicode>
set -uo pipefail
installer=$1 quillory_exe=$2 stub_exe=$3 window_tool=$4 run_command_line=$5 reference_service=$6 version=$7
helper_stub_dir=$9 real_helper=${10}
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$8"
source_root=$(cd "$here/../../.." && pwd)

title="Quillory - Corvanta"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
machine_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
settings_key='HKCU\Software\Quillory'
session_key='HKLM\System\CurrentControlSet\Control\Session Manager'
program_dir_win='C:\Apps\Quillory'  # /D= takes no quotes, so no blank
program_dir="$(c_path Apps/Quillory)"
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Quillory/Quillory.lnk"
machine_shortcut="$(c_path "ProgramData/Microsoft/Windows/Start Menu/Programs/Quillory/Quillory.lnk")"

# reg_value KEY NAME: the value's data as `reg query` shows it, or nothing.
reg_value() { "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 \+REG_[A-Z_]\+ \+//p"; }
reg_has_key() { "$WINE" reg query "$1" >/dev/null 2>&1; }
# True while a Quillory of this test's prefix runs (not the stand-in that only holds its
# file): other tests may run the same path in prefixes of their own beside this one.
quillory_running() {
  local pid
  for pid in $(pgrep -f 'C:\\Apps\\Quillory\\Quillory\.exe'); do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- --hold-image && continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
no_quillory_running() { ! quillory_running; }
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
# quiet_uninstall [KEY]: the entry's QuietUninstallString run as Windows' callers run it;
# its exit code.
quiet_uninstall() {
  "$WINE" "$run_command_line" "$(reg_value "${1:-$uninstall_key}" QuietUninstallString)" >/dev/null 2>&1
}
source "$source_root/tests/plugin/scripts/prefix_processes.sh"
no_uninstall_process() { [ -z "$(uninstall_processes)" ]; }
some_uninstall_process() { ! no_uninstall_process; }
# The temporary folder's names and those of the uninstaller copy's folder in %LOCALAPPDATA%,
# to compare before and after an uninstall.
temp_dir="$users_dir/Temp"
copy_dir="$local_appdata/Quillory-uninstall"
temp_names() { { (cd "$temp_dir" && find . -mindepth 1); find "$copy_dir" 2>/dev/null; } | sort; }
temp_unchanged() { [ "$(temp_names)" = "$1" ]; }
# after_silent_uninstall LABEL TEMP_BEFORE: nothing of a silent uninstall that has returned
# still runs or is left in the temporary folder.
after_silent_uninstall() {
  local running
  running=$(uninstall_processes)
  check "$1: nothing of the uninstall runs after it returned (running: ${running//$'\n'/; })" test -z "$running"
  check "$1: nothing left in the temporary folder (now: $(temp_names | tr '\n' ' '))" temp_unchanged "$2"
}
sysdir_cmd='"C:\windows\system32\cmd.exe" /d /e:on /v:off /s /c "'
sysdir_cmd_lower=${sysdir_cmd,,}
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
status=$?
check "installed for the user (exit code 0, got $status)" test "$status" -eq 0
check "no entry for all users" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"
check "program installed" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "uninstaller installed" test -f "$program_dir/Uninstall.exe"
check "start-menu shortcut" test -f "$shortcut"
expect_value() {  # expect_value NAME DATA
  local actual
  actual=$(reg_value "$uninstall_key" "$1")
  check "uninstall entry $1 = $2 (got $actual)" test "$actual" = "$2"
}
expect_value DisplayName Quillory
expect_value DisplayVersion "$version"
expect_value Publisher Corvanta
expect_value DisplayIcon "$program_dir_win\\Quillory.exe,0"
expect_value InstallLocation "$program_dir_win"
expect_value UninstallString "\"$program_dir_win\\Uninstall.exe\" _?=$program_dir_win"
quiet=$(reg_value "$uninstall_key" QuietUninstallString)
check "QuietUninstallString runs the system's cmd (got $quiet)" test "${quiet:0:${#sysdir_cmd}}" = "$sysdir_cmd" -o \
  "${quiet:0:${#sysdir_cmd}}" = "$sysdir_cmd_lower"
check "QuietUninstallString copies the installed uninstaller" grep -qF "\"$program_dir_win\\Uninstall.exe\"" <<<"$quiet"
expect_value NoModify 0x1
expect_value NoRepair 0x1
size_kb=$(( ($(stat -c %s "$program_dir/Quillory.exe") + $(stat -c %s "$program_dir/Uninstall.exe")) / 1024 ))
check "uninstall entry EstimatedSize is the folder's size in KB" \
  test "$(( $(reg_value "$uninstall_key" EstimatedSize) ))" -ge "$size_kb"
check "install reported with the version" grep -Eq "^/accessInfo.php\?access=app_info&action=install&program=Quillory&version=${version//./\\.}&major=[0-9]+&minor=[0-9]+&os=[A-Za-z_0-9]+&os_timestamp=[0-9]+$" "$work/requests"
sleep 2
check "not started when it was not running" no_quillory_running

# --- An update while Quillory runs: it is asked to exit, its file is replaced, and it is
# started again. The installed file is first made to differ from the new one.
printf 'older build' >>"$program_dir/Quillory.exe"
# The entry as an earlier version wrote it: the update replaces its commands.
wine_run reg add "$uninstall_key" /v UninstallString /t REG_SZ /d "\"$program_dir_win\\Uninstall.exe\"" /f
wine_run reg add "$uninstall_key" /v QuietUninstallString /t REG_SZ /d "\"$program_dir_win\\Uninstall.exe\" /S _?=$program_dir_win" /f
start_installed
check "Quillory running before the update" until_true 40 main_dialog_open
wine_run "$installer" /S
status=$?
check "update: the earlier entry's QuietUninstallString replaced" test "$(reg_value "$uninstall_key" QuietUninstallString)" = "$quiet"
check "update: the earlier entry's UninstallString replaced" \
  test "$(reg_value "$uninstall_key" UninstallString)" = "\"$program_dir_win\\Uninstall.exe\" _?=$program_dir_win"
check "update finished without a restart (exit code $status)" test "$status" -eq 0
check "running Quillory ended" until_true 5 gone "$program_pid"
check "update went to the remembered folder" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "Quillory runs again after the update" until_true 40 main_dialog_open
check "Quillory started again from the installed file" until_true 5 quillory_running
"$WINE" "$window_tool" post-command "$title" 193 >/dev/null 2>&1
check "restarted Quillory exits on its Exit command" until_true 15 no_quillory_running

# --- An update that /D= sends to another folder while Quillory runs from the last
# installation's: refused before anything is ended or changed, since it would leave the
# old program and its uninstaller behind.
moved_dir_win='C:\Apps\Moved'
cp "$program_dir/Quillory.exe" "$work/installed-program.exe"
cp "$program_dir/Uninstall.exe" "$work/installed-uninstaller.exe"
start_installed
check "Quillory running before the update into another folder" until_true 40 main_dialog_open
wine_run "$installer" /S "/D=$moved_dir_win"
status=$?
check "update into another folder refused (exit code 2, got $status)" test "$status" -eq 2
check "Quillory of the last installation's folder still runs" bash -c "sleep 1; kill -0 $program_pid"
check "installed program unchanged" cmp -s "$work/installed-program.exe" "$program_dir/Quillory.exe"
check "installed uninstaller unchanged" cmp -s "$work/installed-uninstaller.exe" "$program_dir/Uninstall.exe"
check "uninstall entry still names the installed folder" test "$(reg_value "$uninstall_key" InstallLocation)" = "$program_dir_win"
check "uninstall entry still says the installed version" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
check "nothing written to the other folder" test ! -e "$(c_path Apps/Moved)"
"$WINE" "$window_tool" post-command "$title" 193 >/dev/null 2>&1
check "Quillory exits on its Exit command" until_true 15 gone "$program_pid"

# --- A program file that can be neither renamed nor replaced: the update fails with an
# exit code that says so and changes nothing, the old version's entry included.
printf 'older build' >>"$program_dir/Quillory.exe"
cp "$program_dir/Quillory.exe" "$work/older.exe"
wine_run reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d 0.0.1 /f
"$WINE" "$stub_exe" --lock "$program_dir_win\\Quillory.exe" 'C:\stand-in-locks' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "stand-in locks the program's file" until_true 40 test -f "$(c_path stand-in-locks)"
wine_run "$installer" /S
status=$?
check "update failed with its own exit code (got $status)" test "$status" -ne 0 -a "$status" -ne $((3010 & 255))
check "old program untouched" cmp -s "$work/older.exe" "$program_dir/Quillory.exe"
check "uninstall entry still says the old version" test "$(reg_value "$uninstall_key" DisplayVersion)" = 0.0.1
check "no new file left beside the old ones" bash -c "! ls '$program_dir' | grep -q '\.exe\.'"
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null

# --- For one user, a Quillory that does not end, or a program that holds Quillory.exe: on
# Windows such a token cannot leave a deletion for the restart (MoveFileEx needs an
# administrator's), so the update and the uninstall are refused with 2, nothing changed,
# and the uninstall can be run again. Wine would schedule it for anyone: the per-user run
# must not rely on that.
cp "$stub_exe" "$program_dir/Quillory.exe"
cp "$program_dir/Quillory.exe" "$work/running.exe"
cp "$program_dir/Uninstall.exe" "$work/installed-uninstaller.exe"
wine_run reg add "$settings_key" /v ID /t REG_SZ /d KEPT1234 /f
"$WINE" "$program_dir_win\\Quillory.exe" --hold-image "$program_dir_win\\Quillory.exe" 'C:\stand-in-runs' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "a Quillory with no window to ask runs from the folder" until_true 40 test -f "$(c_path stand-in-runs)"
wine_run "$installer" /S
status=$?
check "update for one user over a Quillory that did not end refused (exit code 2, got $status)" test "$status" -eq 2
check "refused update: the running program untouched" cmp -s "$work/running.exe" "$program_dir/Quillory.exe"
check "refused update: no new or old file left" bash -c "! ls '$program_dir' | grep -q '\.exe\.'"
quiet_uninstall
status=$?
check "uninstall for one user while Quillory did not end refused, 2 through cmd (got $status)" test "$status" -eq 2
check "refused uninstall: program, uninstaller and entry kept" \
  test -f "$program_dir/Quillory.exe" -a -f "$program_dir/Uninstall.exe" -a -n "$(reg_value "$uninstall_key" InstallLocation)"
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null
"$WINE" "$stub_exe" --hold-image "$program_dir_win\\Quillory.exe" 'C:\stand-in-holds-user' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "stand-in holds the program's image for the per-user uninstall" until_true 40 test -f "$(c_path stand-in-holds-user)"
quiet_uninstall
status=$?
leftover=$(pending_renames)
check "uninstall for one user of a held program incomplete (exit code 2, not 0 or 3010; got $status)" test "$status" -eq 2
check "incomplete uninstall: program kept under its name" cmp -s "$work/running.exe" "$program_dir/Quillory.exe"
check "incomplete uninstall: uninstaller kept for another try" cmp -s "$work/installed-uninstaller.exe" "$program_dir/Uninstall.exe"
check "incomplete uninstall: entry kept" test -n "$(reg_value "$uninstall_key" InstallLocation)"
check "incomplete uninstall: the settings kept" test "$(reg_value "$settings_key" ID)" = KEPT1234
check "incomplete uninstall: nothing left for a restart (pending: $leftover)" bash -c "[[ '$leftover' != *Quillory* ]]"
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null
wine_run reg delete "$settings_key" /v ID /f

# --- An update prompt that opens only after Exit was posted (the update check's request
# still ran): it is answered "No", the program ends, and the update needs no restart.
cp "$stub_exe" "$program_dir/Quillory.exe"
"$WINE" "$program_dir_win\\Quillory.exe" --prompt-after-exit 'C:\prompt-answer' >/dev/null 2>&1 &
program_pid=$!
extra_pids+=("$program_pid")
check "stand-in running as the installed Quillory" until_true 40 main_dialog_open
wine_run "$installer" /S
status=$?
check "update finished without a restart (exit code $status)" test "$status" -eq 0
check "the prompt that opened after Exit was answered No" test "$(cat "$(c_path prompt-answer)" 2>/dev/null)" = no
check "stand-in ended" until_true 5 gone "$program_pid"
check "new program in place" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "nothing left for a restart" bash -c "[[ '$(pending_renames)' != *Quillory* ]]"
check "Quillory runs again after the update" until_true 40 main_dialog_open
"$WINE" "$window_tool" post-command "$title" 193 >/dev/null 2>&1
check "restarted Quillory exits on its Exit command" until_true 15 no_quillory_running

# --- Silent uninstall as the entry's QuietUninstallString runs it, while Quillory runs
# with its update prompt open: it returns only when the removal is done, with 0.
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

# Run in place silently (an earlier version's QuietUninstallString), the uninstaller could
# not remove its own file: refused, nothing removed or left behind.
temp_before=$(temp_names)
"$WINE" "$run_command_line" "\"$program_dir_win\\Uninstall.exe\" /S _?=$program_dir_win" >/dev/null 2>&1
status=$?
check "silent uninstall in place refused (exit code 2, got $status)" test "$status" -eq 2
check "refused in place: the program and the entry kept" test -f "$program_dir/Quillory.exe" -a -n "$(reg_value "$uninstall_key" InstallLocation)"
check "refused in place: nothing left in the temporary folder (now: $(temp_names | tr '\n' ' '))" temp_unchanged "$temp_before"
# The checks of what is left after an uninstall find what is there: an uninstaller copy
# that runs on after the command returned (the interactive UninstallString's hand-over,
# its window still open) and a file planted in the temporary folder.
"$WINE" "$run_command_line" "$(reg_value "$uninstall_key" UninstallString)" >/dev/null 2>&1
status=$?
check "control: the interactive uninstall hands over to a copy and returns (0, got $status)" test "$status" -eq 0
check "control: a copy that runs on is found" until_true 10 some_uninstall_process
check "control: the copy runs from %LOCALAPPDATA%" until_true 10 bash -c "pgrep -f 'Local.Quillory-uninstall.Uninstall\.exe' >/dev/null"
check "control: the interactive copy leaves the program folder alone until asked" test -f "$program_dir/Uninstall.exe"
for pid in $(uninstall_processes | cut -d' ' -f1); do kill "$pid" 2>/dev/null; done
check "control: the copy ended" until_true 10 no_uninstall_process
# What the ended copy left (its file, NSIS's plug-in folder) goes before the silent run.
(cd "$temp_dir" && comm -13 <(echo "$temp_before") <(temp_names) | tac | xargs -r -d '\n' rm -rf)
touch "$temp_dir/planted.tmp"
check "control: a file planted in the temporary folder is found" bash -c "! [ '$(temp_names)' = '$temp_before' ]"
rm -f "$temp_dir/planted.tmp"

quiet_uninstall
status=$?
check "silent uninstall finished with 0 (got $status)" test "$status" -eq 0
left=$(ls -A "$program_dir" 2>/dev/null)
check "program folder gone when it returned (left: ${left//$'\n'/ })" test ! -e "$program_dir"
after_silent_uninstall "silent uninstall" "$temp_before"
check "Quillory ended (its dialog got Exit)" until_true 5 gone "$program_pid"
leftover=$(pending_renames)
check "shortcut removed" test ! -e "$shortcut"
check "uninstall entry removed" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
check "start with Windows removed" test -z "$(reg_value "$run_key" Quillory)"
check "settings key with the stored ID removed" bash -c "! '$WINE' reg query '$settings_key' >/dev/null 2>&1"
check "data folder with logs removed" test ! -e "$local_appdata/Quillory"
check "nothing left for a restart (pending: $leftover)" test -z "$leftover"
check "removal reported with the version" grep -Eq "^/accessInfo.php\?access=app_info&action=uninstall&program=Quillory&version=${version//./\\.}&" "$work/requests"

# --- An uninstallation while a Quillory that no installer finds by its window holds the
# program's file: the file is renamed before its deletion at the restart, which goes by
# name, so an installation into the same folder before the restart keeps its files. A
# deletion pending under a name that an installation would write makes it refuse.
pending_names() { pending_renames | sed 's/\\0/\n/g'; }
# For all users, as above: the deletion at the restart needs administrator rights.
wine_run "$installer" /S /ALLUSERS "/D=$program_dir_win"
status=$?
check "installed again after the uninstall, for all users (exit code 0, got $status)" test "$status" -eq 0
"$WINE" "$stub_exe" --hold-image "$program_dir_win\\Quillory.exe" 'C:\stand-in-holds-again' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "stand-in holds the program's image again" until_true 40 test -f "$(c_path stand-in-holds-again)"
quiet_uninstall "$machine_uninstall_key"
status=$?
check "uninstall of a held program says a restart is needed, 3010 through cmd (3010 & 255, got $status)" test "$status" -eq $((3010 & 255))
check "the uninstaller removed when it returned" test ! -e "$program_dir/Uninstall.exe"
pending=$(pending_names)
renamed=$(grep -Eic 'Quillory\\Quillory\.exe\.[0-9]+\.old$' <<<"$pending")
by_name=$(grep -Eic '\\Apps\\Quillory\\(Quillory|Uninstall)\.exe$' <<<"$pending")
check "held program renamed, then left for the restart (pending: ${pending//$'\n'/ })" \
  test "$renamed" -ge 1 -a "$by_name" -eq 0
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null
wine_run "$installer" /S "/D=$program_dir_win"
status=$?
check "installation before the restart finished (exit code $status)" test "$status" -eq 0
check "its program in place" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"

# PendingFileRenameOperations as MoveFileEx writes it: source and target pairs, the target
# an empty string for a deletion (which reg add cannot write, and reg import can).
set_pending() {
  python3 - "$work/pending.reg" "$@" <<'PY'
import sys
data = b"".join(s.encode("utf-16-le") + b"\0\0" for s in sys.argv[2:]) + b"\0\0"
with open(sys.argv[1], "w", encoding="utf-16", newline="") as out:
    out.write("Windows Registry Editor Version 5.00\r\n\r\n")
    out.write("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]\r\n")
    out.write('"PendingFileRenameOperations"=hex(7):' + ",".join("%02x" % b for b in data) + "\r\n")
PY
  wine_run reg import "$("$WINE" winepath -w "$work/pending.reg" 2>/dev/null | tr -d '\r')"
}
printf 'older build' >>"$program_dir/Quillory.exe"
cp "$program_dir/Quillory.exe" "$work/older.exe"
# expected exit code | case | /D= (none: the installed folder) | pending pairs, "," apart
while IFS='|' read -r -u 3 expected name dir pairs; do
  IFS=',' read -r -a strings <<<"$pairs"
  set_pending "${strings[@]}" "" </dev/null
  [ "$(pending_names | grep -c .)" -ge 1 ] || check "$name: pending value written" false
  cp "$work/older.exe" "$program_dir/Quillory.exe"
  wine_run "$installer" /S ${dir:+"/D=$dir"} </dev/null
  status=$?
  check "$name (exit code $expected, got $status)" test "$status" -eq "$expected"
  if [ "$expected" = 2 ]; then
    check "$name: program untouched" cmp -s "$work/older.exe" "$program_dir/Quillory.exe"
  else
    check "$name: the entry names the folder one way" \
      test "$(reg_value "$uninstall_key" InstallLocation)" = "$program_dir_win"
  fi
done 3<<'CASES'
2|the uninstaller's deletion pending after another pair||\??\C:\Temp\other.tmp,\??\C:\Temp\moved.tmp,\??\C:\Apps\Quillory\Uninstall.exe
2|the program's deletion pending without the prefix, /D= with a trailing backslash|C:\Apps\Quillory\|C:\Apps\Quillory\Quillory.exe
0|an unrelated deletion pending, /D= with a trailing backslash|C:\Apps\Quillory\|\??\C:\Temp\other.tmp
2|a replacement of the program pending ("!" target)||\??\C:\Temp\other.tmp,!\??\C:\Apps\Quillory\Quillory.exe
0|only a renamed earlier program pending, /D= spelled with "/" and ".."|C:/Apps/Other/../Quillory|\??\C:\Apps\Quillory\Quillory.exe.123.old
CASES
wine_run reg delete "$session_key" /v PendingFileRenameOperations /f
quiet_uninstall
status=$?
check "uninstall of the chosen folder (exit code 0, got $status)" test "$status" -eq 0
check "chosen folder removed when it returned" test ! -e "$program_dir"

# --- For the user, into the user's programs folder (FOLDERID_UserProgramFiles); then a
# reinstall started the moment the silent uninstall returns keeps its files and entry.
user_dir="$local_appdata/Programs/Quillory"
user_dir_win=$("$WINE" winepath -w "$user_dir" 2>/dev/null | tr -d '\r')
wine_run "$installer" /S
status=$?
check "installed into the user's programs folder (exit code 0, got $status)" \
  test "$status" -eq 0 -a -f "$user_dir/Quillory.exe" -a -f "$user_dir/Uninstall.exe"
check "the entry names the user's programs folder (got $(reg_value "$uninstall_key" InstallLocation))" \
  test "$(reg_value "$uninstall_key" InstallLocation)" = "$user_dir_win"
check "UninstallString without /ALLUSERS" \
  test "$(reg_value "$uninstall_key" UninstallString)" = "\"$user_dir_win\\Uninstall.exe\" _?=$user_dir_win"
wine_run "$installer" /S /ALLUSERS
status=$?
check "for all users refused while installed for the user (exit code 2, got $status)" test "$status" -eq 2
check "refused: nothing in Program Files" test ! -e "$(c_path "Program Files/Quillory")"
check "refused: no entry for all users" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"
check "refused: the user's installation untouched" cmp -s "$quillory_exe" "$user_dir/Quillory.exe"
temp_before=$(temp_names)
quiet_uninstall
status=$?
wine_run "$installer" /S
reinstall_status=$?
check "uninstall (0, got $status), then a reinstall at once (0, got $reinstall_status)" \
  test "$status" -eq 0 -a "$reinstall_status" -eq 0
sleep 3
check "the reinstall's program and uninstaller are still there" test -f "$user_dir/Quillory.exe" -a -f "$user_dir/Uninstall.exe"
check "the reinstall's entry is still there" test "$(reg_value "$uninstall_key" InstallLocation)" = "$user_dir_win"
after_silent_uninstall "uninstall, then a reinstall at once" "$temp_before"
# The interactive uninstall as Settings starts it (nobody waits): the copy it hands over to
# removes everything, and leaves only itself in the temporary folder, nothing for a restart.
temp_before=$(temp_names)
"$WINE" "$run_command_line" "$(reg_value "$uninstall_key" UninstallString)" >/dev/null 2>&1
status=$?
check "interactive uninstall handed over (0, got $status)" test "$status" -eq 0
# MUI's caption of the uninstaller's window ends with a blank; Close is enabled at the end.
press_close() { "$WINE" "$window_tool" click "Quillory Uninstall " 1 >/dev/null 2>&1; sleep 1; no_uninstall_process; }
check "its copy's window: Uninstall pressed" until_true 30 "$WINE" "$window_tool" click "Quillory Uninstall " 1
check "the copy removed the user's programs folder" until_true 30 test ! -e "$user_dir"
check "its entry removed" until_true 10 bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
check "its copy's window closed, the copy ended" until_true 30 press_close
check "interactive uninstall: nothing left for a restart" test -z "$(pending_renames)"
check "interactive uninstall: only the copy left, in %LOCALAPPDATA% (new: $(comm -13 <(echo "$temp_before") <(temp_names) | tr '\n' ' '))" \
  test "$(comm -13 <(echo "$temp_before") <(temp_names) | tr '\n' ' ')" = "$copy_dir $copy_dir/Uninstall.exe "

# --- For all users (/ALLUSERS, started elevated): Program Files, the entry under HKLM,
# the common Start menu; installing for the user is refused while it is there.
machine_dir="$(c_path "Program Files/Quillory")"
installer_win=$("$WINE" winepath -w "$installer" 2>/dev/null | tr -d '\r')
# Without administrator rights (the Administrators group for deny only, as in a standard
# user's token or an administrator's unelevated one): refused, nothing written.
"$WINE" "$run_command_line" --as-standard-user "\"$installer_win\" /S /ALLUSERS" >/dev/null 2>&1
status=$?
check "for all users without administrator rights refused (exit code 2, got $status)" test "$status" -eq 2
check "refused: nothing in Program Files" test ! -e "$machine_dir"
check "refused: no entry for all users" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"
wine_run "$installer" /S /ALLUSERS
status=$?
check "installed for all users (exit code 0, got $status)" test "$status" -eq 0 -a -f "$machine_dir/Quillory.exe"
check "the entry for all users names Program Files" \
  test "$(reg_value "$machine_uninstall_key" InstallLocation)" = 'C:\Program Files\Quillory'
check "its QuietUninstallString removes for all users" \
  grep -qF '"Quillory-uninstall\Uninstall.exe" /ALLUSERS /S _?=%~i&' <<<"$(reg_value "$machine_uninstall_key" QuietUninstallString)"
check "its UninstallString removes for all users" test "$(reg_value "$machine_uninstall_key" UninstallString)" = \
  '"C:\Program Files\Quillory\Uninstall.exe" /ALLUSERS _?=C:\Program Files\Quillory'
check "the common Start menu shortcut" test -f "$machine_shortcut"
check "no entry for the user" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
wine_run "$installer" /S
status=$?
check "for the user refused while installed for all users (exit code 2, got $status)" test "$status" -eq 2
check "refused: nothing in the user's programs folder" test ! -e "$user_dir"
check "refused: no entry for the user" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
"$WINE" "$run_command_line" --as-standard-user "$(reg_value "$machine_uninstall_key" QuietUninstallString)" >/dev/null 2>&1
status=$?
check "uninstall for all users without administrator rights refused (exit code 2, got $status)" test "$status" -eq 2
check "refused: the installation for all users untouched" \
  test -f "$machine_dir/Quillory.exe" -a -f "$machine_dir/Uninstall.exe" -a -n "$(reg_value "$machine_uninstall_key" InstallLocation)"
# --- An update while a Quillory runs that no installer finds by its window (a window
# class of its own, as when it runs in another user's session): its file cannot be deleted
# or overwritten, only renamed, as Windows treats a running program's file. The old file
# is moved aside and left for the restart; the new one is in place and the entry says so.
# For all users: a deletion at the restart needs administrator rights (MoveFileEx), which
# an installation for one user does not have on Windows (Wine grants it to any program).
printf 'older build' >>"$machine_dir/Quillory.exe"
wine_run reg add "$machine_uninstall_key" /v DisplayVersion /t REG_SZ /d 0.0.1 /f
"$WINE" "$stub_exe" --hold-image 'C:\Program Files\Quillory\Quillory.exe' 'C:\stand-in-holds' >/dev/null 2>&1 &
stub_pid=$!
extra_pids+=("$stub_pid")
check "stand-in holds the program's image" until_true 40 test -f "$(c_path stand-in-holds)"
wine_run "$installer" /S /ALLUSERS
status=$?
# 3010, ERROR_SUCCESS_REBOOT_REQUIRED; a Unix exit status keeps its low eight bits.
check "exit code says a restart is needed (3010 & 255, got $status)" test "$status" -eq $((3010 & 255))
check "new program in place beside the running one" cmp -s "$quillory_exe" "$machine_dir/Quillory.exe"
check "uninstall entry says the new version" test "$(reg_value "$machine_uninstall_key" DisplayVersion)" = "$version"
check "old program left for deletion at the restart" bash -c "[[ '$(pending_renames)' == *'Quillory.exe.'*'.old'* ]]"
check "no second copy started while the old one runs" no_quillory_running
kill "$stub_pid" 2>/dev/null
wait "$stub_pid" 2>/dev/null
wine_run reg delete "$session_key" /v PendingFileRenameOperations /f
rm -f "$machine_dir"/Quillory.exe.*.old
wine_run reg add "$settings_key" /v Email /t REG_SZ /d demo@quillory.test /f
temp_before=$(temp_names)
quiet_uninstall "$machine_uninstall_key"
status=$?
check "uninstall for all users (exit code 0, got $status)" test "$status" -eq 0
check "Program Files folder removed when it returned" test ! -e "$machine_dir"
after_silent_uninstall "uninstall for all users" "$temp_before"
check "uninstall for all users: nothing left for a restart" test -z "$(pending_renames)"
check "the entry for all users removed" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"
check "the common shortcut removed" test ! -e "$machine_shortcut"
check "the running user's settings removed" bash -c "! '$WINE' reg query '$settings_key' >/dev/null 2>&1"
# --- Interactive, /ALLUSERS, without an administrator's token (as Settings starts the
# uninstall entry): the run hands over to the helper's elevated re-run and ends with its
# exit code, a crash's too; "cancelled" (No at the prompt) ends with 2; an unknown /ALLUSERS...
# switch is refused without asking (a prefix match would ask once). The same script built with a
# stand-in helper that answers as told; silently it is refused without asking.
makensis -V1 -DARCH=amd64-unicode "-DPLUGIN_DIR=$helper_stub_dir" "-DQUILLORY_EXE=$quillory_exe" "-DVERSION=$version" \
  "-DOUT_FILE=$work/elevating-setup.exe" "$source_root/installer/quillory.nsi" >"$work/elevating-makensis.log" 2>&1
check "installer with the stand-in helper built" test -s "$work/elevating-setup.exe"
elevating_win=$("$WINE" winepath -w "$work/elevating-setup.exe" 2>/dev/null | tr -d '\r')
calls="$(c_path run-elevated-calls.txt)"
# answer | switches | expected exit code | calls to RunElevated | the refused switch its box names
while IFS='|' read -r -u 3 answer switches expected expected_calls refused; do
  rm -f "$calls"
  printf '%s\n' "$answer" >"$(c_path run-elevated-answer.txt)"
  "$WINE" "$run_command_line" --as-standard-user "\"$elevating_win\" $switches" >/dev/null 2>&1 &
  run_pid=$!
  extra_pids+=("$run_pid")
  if [ -n "$refused" ]; then
    check "\"$switches\": the refusal names $refused, answered" "$WINE" "$window_tool" answer-message-box "Quillory Setup" \
      "Unknown switch $refused: use /ALLUSERS alone to install or remove Quillory for all users." 1
  fi
  wait "$run_pid"
  status=$?
  made=$(grep -c called "$calls" 2>/dev/null)
  check "\"$switches\" as a standard user, elevated run answers \"$answer\": exit $expected (got $status), $expected_calls call(s) (got ${made:-0})" \
    test "$status" -eq "$expected" -a "${made:-0}" -eq "$expected_calls"
  check "\"$switches\", \"$answer\": nothing written by this run" \
    test ! -e "$(c_path "Program Files/Quillory")" -a ! -e "$user_dir"
done 3<<'CASES'
0|/ALLUSERS|0|1
3010|/ALLUSERS|194|1
-1073741819|/ALLUSERS|5|1
cancelled|/ALLUSERS|2|1
0|/S /ALLUSERS|2|0
0|/ALLUSERSX|2|0|/ALLUSERSX
0|/ALLUSERSX /ALLUSERS|2|0|/ALLUSERSX
0|/ALLUSERS=1|2|0|/ALLUSERS=1
CASES

# --- A Quillory of the folder in another session, which Wine's single session cannot show:
# the stand-in helper answers "elsewhere" for it and leaves every other step to the real
# helper. For one user the update and the uninstall are refused, changing nothing; for all
# users (SYSTEM sees every session) the install and the uninstall go on. Controls: the
# same update and uninstall for one user with the real helper's answer go on.
mkdir -p "$(c_path real-helper)"
cp "$real_helper" "$(c_path real-helper/QuilloryInstallerHelper-real.dll)"
elsewhere_answer="$(c_path end-quillory-answer.txt)"
elsewhere_calls="$(c_path end-quillory-calls.txt)"
# run_answered ANSWER COMMAND...: COMMAND with the stand-in answering ANSWER, or with the
# real helper's answer for ""; sets status, and answers: how often the stand-in answered.
run_answered() {
  local answer=$1
  shift
  rm -f "$elsewhere_calls" "$elsewhere_answer"
  [ -z "$answer" ] || printf '%s\n' "$answer" >"$elsewhere_answer"
  "$@"
  status=$?
  answers=$(grep -cxF -- "$answer" "$elsewhere_calls" 2>/dev/null)
  answers=${answers:-0}
  rm -f "$elsewhere_answer"
}
# An older version's program and entry, for an update to replace.
mark_older() {
  printf 'older build' >>"$user_dir/Quillory.exe"
  wine_run reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d 0.0.1 /f
  check "an older version's entry seeded" test "$(reg_value "$uninstall_key" DisplayVersion)" = 0.0.1
}
user_files() { (cd "$user_dir" && find . -type f -exec md5sum {} + | sort); }
user_entry() { "$WINE" reg query "$uninstall_key" 2>/dev/null; }
run_answered "" wine_run "$work/elevating-setup.exe" /S
check "control: installed for the user with the real helper's answer (exit code 0, got $status)" \
  test "$status" -eq 0 -a -f "$user_dir/Quillory.exe"
mark_older
run_answered "" wine_run "$work/elevating-setup.exe" /S
check "control: an update with the real helper's answer goes on (exit code 0, got $status)" test "$status" -eq 0
check "control: the update's program in place" cmp -s "$quillory_exe" "$user_dir/Quillory.exe"
check "control: the update's version in the entry" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
mark_older
wine_run reg add "$settings_key" /v ID /t REG_SZ /d KEPT5678 /f
files_before=$(user_files)
entry_before=$(user_entry)
run_answered elsewhere wine_run "$work/elevating-setup.exe" /S
check "update for the user while Quillory runs elsewhere refused (exit code 2, got $status; answered $answers time(s))" \
  test "$status" -eq 2 -a "$answers" -eq 1
check "elsewhere, refused update: every file of the folder as it was" test "$(user_files)" = "$files_before"
check "elsewhere, refused update: the entry as it was, the older version's" test "$(user_entry)" = "$entry_before"
run_answered elsewhere quiet_uninstall
check "uninstall for the user while Quillory runs elsewhere refused (exit code 2, got $status; answered $answers time(s))" \
  test "$status" -eq 2 -a "$answers" -eq 1
check "elsewhere, refused uninstall: every file of the folder as it was" test "$(user_files)" = "$files_before"
check "elsewhere, refused uninstall: the entry as it was" test "$(user_entry)" = "$entry_before"
check "elsewhere, refused uninstall: the shortcut kept" test -f "$shortcut"
check "elsewhere, refused uninstall: the settings kept" test "$(reg_value "$settings_key" ID)" = KEPT5678
run_answered "" quiet_uninstall
check "control: the same uninstall with the real helper's answer (exit code 0, got $status)" \
  test "$status" -eq 0 -a ! -e "$user_dir" -a ! -e "$shortcut"
entry_and_settings_gone() { ! reg_has_key "$uninstall_key" && ! reg_has_key "$settings_key"; }
check "control: its entry and settings removed" entry_and_settings_gone
run_answered elsewhere wine_run "$work/elevating-setup.exe" /S /ALLUSERS
check "install for all users while Quillory runs elsewhere goes on (exit code 0, got $status; answered $answers time(s))" \
  test "$status" -eq 0 -a "$answers" -eq 1
check "and it is installed" test -f "$machine_dir/Quillory.exe"
run_answered elsewhere quiet_uninstall "$machine_uninstall_key"
check "uninstall for all users while Quillory runs elsewhere goes on (exit code 0, got $status; answered $answers time(s))" \
  test "$status" -eq 0 -a "$answers" -eq 1
check "and the folder removed" test ! -e "$machine_dir"
check "and its entry removed" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"

# --- A file that Quillory did not install keeps the folder: the uninstall for all users
# removes the rest and ends with 0, with nothing left for a restart that could not remove it.
wine_run "$installer" /S /ALLUSERS
status=$?
check "installed for all users again (exit code 0, got $status)" test "$status" -eq 0 -a -f "$machine_dir/Quillory.exe"
printf 'notes\n' >"$machine_dir/notes.txt"
quiet_uninstall "$machine_uninstall_key"
status=$?
check "uninstall for all users beside a foreign file ends with 0, not 3010 (got $status)" test "$status" -eq 0
check "beside a foreign file: only that file left (left: $(ls -A "$machine_dir" 2>/dev/null | tr '\n' ' '))" \
  test "$(ls -A "$machine_dir" 2>/dev/null)" = notes.txt
check "beside a foreign file: nothing left for the restart (pending: $(pending_renames))" test -z "$(pending_renames)"
check "beside a foreign file: the entry removed" bash -c "! '$WINE' reg query '$machine_uninstall_key' >/dev/null 2>&1"
rm -rf "$machine_dir"

# --- The uninstaller copy's folder is emptied by every uninstall: never a program folder,
# nor inside one; a folder beside it whose name only begins the same is one like any other.
local_win=$("$WINE" winepath -w "$local_appdata" 2>/dev/null | tr -d '\r')
mkdir -p "$copy_dir"
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=$local_win\Quillory-uninstall\Sub" >/dev/null 2>&1
status=$?
check "a folder inside the uninstaller copy's folder refused (exit code 2, got $status)" \
  test "$status" -eq 2 -a ! -e "$copy_dir/Sub"
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=$local_win\Quillory-uninstall" >/dev/null 2>&1
status=$?
check "the uninstaller copy's folder itself refused (exit code 2, got $status)" \
  test "$status" -eq 2 -a ! -e "$copy_dir/Quillory.exe"
rm -rf "$copy_dir"
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=$local_win\Quillory-uninstall2" >/dev/null 2>&1
status=$?
check "control: a folder beside it installed (exit code 0, got $status)" test "$status" -eq 0 -a -f "$copy_dir"2/Quillory.exe
quiet_uninstall
status=$?
check "control: and uninstalled (exit code 0, got $status)" test "$status" -eq 0 -a ! -e "$copy_dir"2

# --- Names that cmd treats specially: a program folder with blanks, "(x86)", "&", "^" and
# "!", and the temporary and local application data folders of a user named "A&B" with "^",
# "(x86)", "!" and "%x%" in them, which cmd reads in the silent uninstall's command line; a
# folder with "%" cannot be carried there and is refused before anything is written.
odd_temp_win='C:\users\A&B ^c (x86) !d 50%x%\Temp'
odd_temp="$(c_path 'users/A&B ^c (x86) !d 50%x%/Temp')"
mkdir -p "$odd_temp"
for name in TEMP TMP; do wine_run reg add 'HKCU\Environment' /v $name /t REG_SZ /d "$odd_temp_win" /f; done
/usr/lib/wine/wineserver -k 2>/dev/null; /usr/lib/wine/wineserver -w
temp_dir=$odd_temp
check "the temporary folder is the odd one" test "$("$WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" = "$odd_temp_win"
# Wine's boot writes the profile's folders into Volatile Environment, which wins over
# Environment: set there, after the restart above.
odd_local_win='C:\users\A&B ^c (x86) !d 50%x%\AppData\Local'
mkdir -p "$(c_path 'users/A&B ^c (x86) !d 50%x%/AppData/Local')"
wine_run reg add 'HKCU\Volatile Environment' /v LOCALAPPDATA /t REG_SZ /d "$odd_local_win" /f
copy_dir="$(c_path 'users/A&B ^c (x86) !d 50%x%/AppData/Local')/Quillory-uninstall"
check "%LOCALAPPDATA% is the odd one" test "$("$WINE" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" = "$odd_local_win"
odd_dir_win='C:\Apps (x86)\A&B ^x !y Quillory'
odd_dir="$(c_path 'Apps (x86)/A&B ^x !y Quillory')"
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=$odd_dir_win" >/dev/null 2>&1
status=$?
check "installed into $odd_dir_win (exit code 0, got $status)" test "$status" -eq 0 -a -f "$odd_dir/Uninstall.exe"
temp_before=$(temp_names)
quiet_uninstall
status=$?
check "uninstall of $odd_dir_win from $odd_temp_win (exit code 0, got $status)" test "$status" -eq 0
check "$odd_dir_win removed when it returned" test ! -e "$odd_dir"
check "its entry removed" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
after_silent_uninstall "odd names" "$temp_before"
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=C:\Apps\50%TEMP%" >/dev/null 2>&1
status=$?
check "a folder with % refused (exit code 2, got $status)" test "$status" -eq 2
check "refused: nothing written" test ! -e "$(c_path Apps/50%TEMP%)"
# A folder long enough that the command would not fit NSIS's string size is refused too.
long_name=$(printf 'L%.0s' $(seq 190))
"$WINE" "$run_command_line" "\"$installer_win\" /S /D=C:\\Apps\\$long_name" >/dev/null 2>&1
status=$?
check "a folder too long for the silent uninstall command refused (exit code 2, got $status)" \
  test "$status" -eq 2 -a ! -e "$(c_path "Apps/$long_name")"
check "refused: no entry" bash -c "! '$WINE' reg query '$uninstall_key' >/dev/null 2>&1"
e2e_finish
