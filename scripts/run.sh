#!/usr/bin/env bash
# Builds Quillory and the reference web service, starts the service on 127.0.0.1 with
# the demo account, and runs the 64-bit build of Quillory under Wine against it: on
# your display, or on a private Xvfb when there is none. State (the service's database,
# the Wine prefix with Quillory's settings and logs) is kept in build/run/ between runs.
#   --demo   also open the Demo Browser, and run the demo build of Quillory, which reads
#            the Demo Browser's address in place of UI Automation (Wine has none)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine_session.sh

demo=false
[ "${1:-}" = --demo ] && demo=true

bash scripts/setup.sh
cmake --preset native >/dev/null && cmake --build --preset native --target quillory-reference-service || exit 1
cmake --preset windows-x64 >/dev/null && cmake --build --preset windows-x64 --target Quillory || exit 1
if $demo; then cmake --build --preset windows-x64 --target QuilloryDemo DemoBrowser || exit 1; fi

state=$root/build/run
mkdir -p "$state"
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  wine_session_stop
}
trap cleanup EXIT INT TERM

fifo=$(mktemp -u)
mkfifo "$fifo"
build/native/reference_service/quillory-reference-service --port "${QUILLORY_SERVICE_PORT:-0}" \
  --db "$state/service.sqlite3" --seed reference_service/seed/demo.json \
  --journal "$state/requests.log" >"$fifo" &
service_pid=$!
read -r -t 30 line <"$fifo"
rm -f "$fifo"
port=${line##*:}
[[ "$port" =~ ^[0-9]+$ ]] || { echo "the reference service did not start" >&2; exit 1; }
base_url="http://127.0.0.1:$port"
echo "Reference web service: $base_url (demo account: demo@quillory.test / DEMO1234)"

wine_session_start run "$state/wineprefix"
"$wine_loader" reg add 'HKCU\Software\Quillory' /v ServiceBaseUrl /t REG_SZ /d "$base_url" /f >/dev/null
# The first run signs in with the (public) demo account; change it in the options dialog.
if ! "$wine_loader" reg query 'HKCU\Software\Quillory' /v Email >/dev/null 2>&1; then
  "$wine_loader" reg add 'HKCU\Software\Quillory' /v Email /t REG_SZ /d demo@quillory.test /f >/dev/null
  "$wine_loader" reg add 'HKCU\Software\Quillory' /v ID /t REG_SZ /d DEMO1234 /f >/dev/null
fi
echo "Quillory is running on display $DISPLAY; its log: $WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Quillory/logSystem.txt"
echo "Exit it from its tray menu (or press Ctrl+C here)."
program=$root/build/windows-x64/bin/Quillory.exe
if $demo; then
  program=$root/build/windows-x64/demo/QuilloryDemo.exe
  # The Demo Browser joins the same desktop once Quillory has opened it (unless this
  # script has ended meanwhile).
  (sleep 3 && kill -0 "$$" 2>/dev/null && "$wine_loader" explorer /desktop=Quillory,1024x768 "$root/build/windows-x64/demo/DemoBrowser.exe" "$base_url") &
  echo "Demo: go to a page in the Demo Browser and watch the tray icon; the account's lists: $base_url/account/"
  echo "The run ends when Quillory has exited and the Demo Browser is closed."
fi
"$wine_loader" explorer /desktop=Quillory,1024x768 "$program"
