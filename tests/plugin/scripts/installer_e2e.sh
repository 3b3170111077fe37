#!/usr/bin/env bash
# Quillory's own installer, amd64-unicode build, installed and uninstalled silently under
# Wine while a stand-in Quillory runs; checks files, shortcut, registry and reports.
#   installer_e2e.sh <installer/quillory.nsi> <amd64-unicode plug-in folder> <Quillory.exe>
#                    <running stand-in exe> <work folder>
set -uo pipefail
script=$1 plugin_dir=$2 quillory_exe=$3 stub_exe=$4
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$5"

makensis -V1 -DARCH=amd64-unicode "-DPLUGIN_DIR=$plugin_dir" "-DQUILLORY_EXE=$quillory_exe" \
  "-DOUT_FILE=$work/QuilloryInstaller.exe" "$script" || { echo "FAIL makensis"; exit 1; }

reg_has() { "$WINE" reg query "$1" /v "$2" >/dev/null 2>&1; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
program_dir="$(c_path "Program Files/Quillory")"
shortcut="$(c_path "ProgramData/Microsoft/Windows/Start Menu/Programs/Quillory/Quillory.lnk")"

wine_run "$work/QuilloryInstaller.exe" /S
check "program installed" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "uninstaller installed" test -f "$program_dir/Uninstall.exe"
check "start-menu shortcut" test -f "$shortcut"
check "uninstall entry" reg_has "$uninstall_key" UninstallString
check "install reported" grep -Eq '^/accessInfo.php\?access=app_info&action=install&program=Quillory&version=1.21.0&major=[0-9]+&minor=[0-9]+&os=[A-Za-z_0-9]+&os_timestamp=[0-9]+$' "$work/requests"

# A running Quillory that starts with Windows and has written its logs.
wine_run reg add "$run_key" /v Quillory /t REG_SZ /d '"C:\Program Files\Quillory\Quillory.exe"' /f
mkdir -p "$local_appdata/Quillory"
echo log >"$local_appdata/Quillory/logSystem.txt"
echo log >"$local_appdata/Quillory/logSystem.001"
"$WINE" "$stub_exe" 'C:\stub-exited' >/dev/null 2>&1 &
stub_pid=$!
sleep 3  # let it create its mutex and window

wine_run "$program_dir/Uninstall.exe" /S '_?=C:\Program Files\Quillory'
wait "$stub_pid" 2>/dev/null
check "running program told to exit" test -f "$(c_path stub-exited)"
check "start with Windows removed" bash -c "! \"$WINE\" reg query '$run_key' /v Quillory >/dev/null 2>&1"
check "data folder with logs removed" test ! -e "$local_appdata/Quillory"
check "program removed" test ! -e "$program_dir"
check "shortcut removed" test ! -e "$shortcut"
check "uninstall entry removed" bash -c "! \"$WINE\" reg query '$uninstall_key' >/dev/null 2>&1"
check "removal reported" grep -Eq '^/accessInfo.php\?access=app_info&action=uninstall&program=Quillory&version=1.21.0&' "$work/requests"
e2e_finish
