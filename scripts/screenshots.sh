#!/usr/bin/env bash
# Captures screenshots of the real program under Wine against the reference service:
# the options dialog, and the tray icon with its tooltip for several pages, into
# docs/screenshots/. Pages come from a scripted address reader (Wine has no UI Automation);
# the last shot is the demo: the Demo Browser beside the demo build's tray tip.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine_session.sh

bash scripts/setup.sh
cmake --preset native >/dev/null && cmake --build --preset native --target quillory-reference-service || exit 1
cmake --preset windows-x64 >/dev/null && cmake --build --preset windows-x64 --target quillory_scripted window_tool \
  QuilloryDemo DemoBrowser || exit 1

out=$root/docs/screenshots
work=$(mktemp -d)
mkdir -p "$out"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wine_session_stop
  rm -rf "$work"
}
trap cleanup EXIT

unset DISPLAY
wine_session_start test "$root/build/windows-x64/wineprefix-screenshots"
tool() { "$wine_loader" "$root/build/windows-x64/tests/e2e/window_tool.exe" "$@"; }
shot() { xwd -root -silent | convert xwd:- "$@"; }
dialog="Quillory - Corvanta"

build/native/reference_service/quillory-reference-service --port 0 --db "$work/service.sqlite3" \
  --seed reference_service/seed/demo.json >"$work/service.out" &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/service.out" && break; sleep 0.1; done
"$wine_loader" reg add 'HKCU\Software\Quillory' /v ServiceBaseUrl /d "http://127.0.0.1:$(sed 's/.*://' "$work/service.out")" /f >/dev/null

cat >"$work/addresses.txt" <<'PAGES'
The Example Book - Browser	https://media.example.test/item/m-1001
A New Book - Browser	https://media.example.test/item/m-7007
Example Shop Product 5001 - Browser	https://shop.example.test/product/5001
Example Fund ABC - Browser	https://invest.example.test/fund/ABC
PAGES
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt" QUILLORY_TRAY_JOURNAL="$work/tray.txt"
# Every program of the prefix in one virtual desktop with a taskbar and notification area.
"$wine_loader" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
"$wine_loader" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null
"$wineserver_bin" -k
"$wineserver_bin" -w
"$wine_loader" "$root/build/windows-x64/tests/e2e/quillory_scripted.exe" &
pids+=($!)

# First start: the options appear by themselves.
for _ in $(seq 60); do tool window-rect "$dialog" 2>/dev/null | grep -q ' 1\s*$' && break; sleep 0.5; done
tool set-text "$dialog" 160 demo@quillory.test
tool post-command "$dialog" 142
sleep 0.5
tool set-text "$dialog" 161 DEMO1234
sleep 1.5
read -r left top right bottom _ < <(tool window-rect "$dialog" | tr -d '\r')
shot -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out/options-dialog.png"
tool post-command "$dialog" 140
sleep 3

# The tray icon and its tooltip for each page, hovering over the icon.
capture_state() {  # name page-title
  : >"$work/tray.txt"
  tool show-window "$2" 8 &
  local page=$!
  for _ in $(seq 40); do grep -q '^MODIFY' "$work/tray.txt" && break; sleep 0.25; done
  sleep 1
  xdotool mousemove 788 588 >/dev/null 2>&1
  sleep 0.3
  xdotool mousemove 790 590 >/dev/null 2>&1
  sleep 2.5
  shot -crop 420x110+380+490 +repage "$out/tray-$1.png"
  xdotool mousemove 400 300 >/dev/null 2>&1
  wait "$page"
}
capture_state listed-book "The Example Book - Browser"
capture_state new-book "A New Book - Browser"
capture_state watched-product "Example Shop Product 5001 - Browser"
capture_state unwatched-fund "Example Fund ABC - Browser"

tool post-command "$dialog" 193
sleep 2

# The demo: the demo build of the program, the Demo Browser on the listed book, the tip.
demo_shot() {
  local service_url browser
  service_url="http://127.0.0.1:$(sed 's/.*://' "$work/service.out")"
  "$wine_loader" "$root/build/windows-x64/demo/QuilloryDemo.exe" &
  pids+=($!)
  for _ in $(seq 60); do tool control-text "$dialog" 170 2>/dev/null | grep -q okay && break; sleep 0.5; done
  "$wine_loader" "$root/build/windows-x64/demo/DemoBrowser.exe" "$service_url" &
  browser=$!
  pids+=("$browser")
  : >"$work/tray.txt"
  tool click "Quillory demo - Demo Browser" 1100
  for _ in $(seq 40); do grep -q '^MODIFY 0xFF7F00' "$work/tray.txt" && break; sleep 0.25; done
  sleep 1
  xdotool mousemove 788 588 >/dev/null 2>&1
  sleep 0.3
  xdotool mousemove 790 590 >/dev/null 2>&1
  sleep 2.5
  shot -crop 800x600+0+0 +repage "$out/demo-browser.png"
  xdotool mousemove 400 300 >/dev/null 2>&1
  tool post-message "The Example Book - Demo Browser" 0x10 0 0
  tool post-command "$dialog" 193
  wait "$browser"
  sleep 2
}
demo_shot

echo "screenshots in $out:"
ls "$out"
