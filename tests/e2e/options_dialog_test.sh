#!/usr/bin/env bash
# The real program's first start under Wine against the reference service: with no
# e-mail address stored the options appear centred with the focus on "Cancel", the
# newer version the service announces is offered, and entering the demo account signs
# in ("Status: okay") with the ID stored only encrypted.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

dialog="Quillory - Corvanta"
rm -rf "$data_folder"
"$wine_run" reg delete 'HKCU\Software\Quillory' /f >/dev/null 2>&1
start_reference_service --current-version 1.22.0
set_service_url "$service_url"

start_program
quillory=$program_pid

if window_tool wait-message-box "$dialog" "An update is available. Would you like to download it?" 30; then
  pass "newer version offered"
  window_tool answer-message-box "$dialog" "An update is available. Would you like to download it?" 7
else
  fail "no update offer"
fi

read -r left top right bottom visible < <(window_tool window-rect "$dialog" | tr -d '\r')
width=$((right - left))
height=$((bottom - top))
screen=$(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
read -r screen_w screen_h <<<"${screen:-1024 768}"
expected_left=$((screen_w / 2 - width / 2))
expected_top=$((screen_h / 2 - height / 2))
if [ "$visible" = 1 ] && [ "$width" -gt 100 ] && [ "$left" -eq "$expected_left" ] && [ "$top" -eq "$expected_top" ]; then
  pass "options shown centred"
else
  fail "options at $left,$top size ${width}x$height visible=$visible (expected $expected_left,$expected_top)"
fi
[ "$(window_tool focus-id "$dialog" | tr -d '\r')" = 141 ] && pass "focus on Cancel" || fail "focus not on Cancel"
[ "$(window_tool control-text "$dialog" 161 | tr -d '\r')" = "" ] && pass "ID box blank" || fail "ID box not blank"

shown() { [ "$(window_tool window-rect "$dialog" | tr -d '\r' | cut -d' ' -f5)" = 1 ]; }

# Escape does nothing; "Cancel" hides and stores nothing.
window_tool set-text "$dialog" 160 someone@example.com
window_tool key "$dialog" 160 0x1B
sleep 1
shown && pass "Escape keeps the options" || fail "Escape hid the options"
window_tool post-command "$dialog" 141
sleep 1
! shown && pass "Cancel hides the options" || fail "Cancel left the options shown"
"$wine_run" reg query 'HKCU\Software\Quillory' /v Email >/dev/null 2>&1 && fail "Cancel stored the e-mail" ||
  pass "Cancel stored nothing"

# "Show Options" from the tray menu, the account with "Update" for the ID, the Run box,
# and Enter in the ID box acting as OK.
window_tool post-command "$dialog" 182
sleep 1
[ "$(window_tool control-text "$dialog" 160 | tr -d '\r')" = "" ] && pass "options refilled from the stored values" ||
  fail "e-mail box kept the cancelled edit"
window_tool set-text "$dialog" 160 demo@quillory.test
window_tool post-command "$dialog" 142
sleep 0.5
window_tool set-text "$dialog" 161 DEMO1234
window_tool click "$dialog" 150
sleep 0.5
window_tool key "$dialog" 161 0x0D
wait_output 15 '^Status: okay' status_line && pass "signed in" || fail "status is '$(status_line)'"
! shown && pass "Enter acts as OK and hides the options" || fail "options still shown after Enter"
run_value=$("$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Quillory 2>/dev/null | tr -d '\r')
grep -qE 'Quillory +REG_SZ +".*Quillory\.exe"$' <<<"$run_value" && pass "Run value holds the quoted program path" ||
  fail "Run value: $run_value"

stored=$("$wine_run" reg query 'HKCU\Software\Quillory' 2>/dev/null | tr -d '\r')
grep -q 'Email *REG_SZ *demo@quillory.test' <<<"$stored" && pass "e-mail stored" || fail "e-mail not stored: $stored"
grep -q 'IDProtected *REG_BINARY' <<<"$stored" && ! grep -q 'DEMO1234' <<<"$stored" && ! grep -qE '^ +ID +REG_SZ' <<<"$stored" &&
  pass "ID stored encrypted only" || fail "ID storage: $stored"
grep -q 'CheckForUpdate *REG_SZ *true' <<<"$stored" && pass "update option stored" || fail "update option: $stored"

# Windows ends the session: the shutdown runs once with its own closing line.
window_tool post-message "$dialog" 0x0011 0 0
sleep 2
exit_program "$quillory" && pass "Exit ended the program"
log=$(tr -d '\r' <"$data_folder/logSystem.txt")
[ "$(grep -c 'Closed down by system\.' <<<"$log")" -eq 1 ] && ! grep -q 'Closed down by user' <<<"$log" &&
  [ "$(tail -n 1 <<<"$log")" = "$(printf '%070d' 0 | tr 0 -)" ] && pass "end of session closes the log once" ||
  fail "log ends with: $(tail -n 3 <<<"$log")"
"$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Quillory /f >/dev/null 2>&1
[ "$failures" -eq 0 ]
