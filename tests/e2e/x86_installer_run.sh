#!/usr/bin/env bash
# The shipped x86-ansi installer as a user meets it on 64-bit Windows, under WoW64: a
# silent install into "Program Files (x86)" with its uninstall entry in the 32-bit
# registry view, the installed 32-bit program started, then a silent uninstall while it
# runs, which ends it and leaves nothing of Quillory on drive C. Needs a machine that runs
# 32-bit code. Prints "PASS <check>" or "FAIL <check>" per check; exits non-zero on a failure.
#   x86_installer_run.sh <Quillory-<version>-setup.exe> <the Quillory.exe it holds> <work folder>
set -uo pipefail
installer=$(realpath "$1")
quillory_exe=$(realpath "$2")
work=$(realpath -m "$3")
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
program_dir="$drive_c/Program Files (x86)/Quillory"
data_folder="$drive_c/users/$(id -un)/AppData/Local/Quillory"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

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
wine64_run reg add 'HKCU\Software\Quillory' /v ServiceBaseUrl /t REG_SZ /d "http://127.0.0.1:$closed_port" /f

# Everything named for Quillory on drive C, outside Windows' own and temporary folders.
quillory_files() {
  (cd "$drive_c" && find . -path ./windows -prune -o -iname '*quillory*' -print | grep -iv '/temp/' | sort)
}
quillory_files >"$work/files-before"

"$loader32" "$installer" /S >/dev/null 2>&1
check "installed into Program Files (x86)" cmp -s "$quillory_exe" "$program_dir/Quillory.exe"
check "nothing in the 64-bit Program Files" test ! -e "$drive_c/Program Files/Quillory"
check "uninstall entry in the 32-bit registry view" wine64_run reg query "$uninstall_key" /v UninstallString /reg:32
check "no uninstall entry in the 64-bit view" reg_lacks "$uninstall_key" /reg:64
check "install reported" grep -Eq '^/accessInfo.php\?access=app_info&action=install&program=Quillory&' "$work/requests"

# The installed program runs: its log header, then its first request fails on the closed port.
"$loader32" 'C:\Program Files (x86)\Quillory\Quillory.exe' >/dev/null 2>&1 &
program_pid=$!
log_has() {  # log_has <seconds> <pattern>
  local i
  for ((i = 0; i < $1 * 4; i++)); do
    grep -q -- "$2" "$data_folder/logSystem.txt" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}
check "installed program wrote its log header" log_has 60 '^Quillory (version '
check "installed program reached for the service" log_has 60 'InternetOpenUrl() failed \[12029\]'
check "installed program still running" kill -0 "$program_pid"

# Started with Windows, as the program's option sets it.
wine64_run reg add "$run_key" /v Quillory /t REG_SZ /d '"C:\Program Files (x86)\Quillory\Quillory.exe"' /f

# Uninstall as the entry's QuietUninstallString starts it: it returns when the removal is
# done (it waits for its copy in the temporary folder), with 0 or 3010.
"$loader32" 'C:\Program Files (x86)\Quillory\Uninstall.exe' /S '_?=C:\Program Files (x86)\Quillory' >/dev/null 2>&1
status=$?
check "silent uninstall finished with 0 or 3010 (got $status)" test "$status" -eq 0 -o "$status" -eq $((3010 & 255))
# Its last copy may already have removed Uninstall.exe and the folder.
left=$(ls "$drive_c/Program Files (x86)/Quillory" 2>/dev/null)
check "at most the waiting Uninstall.exe left when it returned" test -z "$left" -o "$left" = Uninstall.exe
timeout 120 /usr/lib/wine/wineserver -w
check "running program ended by the uninstaller" ended "$program_pid"
wait "$program_pid" 2>/dev/null
program_pid=""
quillory_files >"$work/files-after"
check "no file or folder of Quillory left on drive C" diff "$work/files-before" "$work/files-after"
check "uninstall entry removed" reg_lacks "$uninstall_key" /reg:32
check "start with Windows removed" reg_lacks "$run_key" /v Quillory
check "removal reported" grep -Eq '^/accessInfo.php\?access=app_info&action=uninstall&program=Quillory&' "$work/requests"

exit $((failures > 0))
