#!/usr/bin/env bash
# The real program's first start under Wine against the reference service: with no
# e-mail address stored the options appear centred with the focus on "Cancel" and the ID
# locked, the newer version the service announces is offered, Enter follows the focus,
# typing the demo account signs in ("Status: okay") with the ID stored only encrypted,
# the check boxes show the stored values, "OK" without "Update" keeps the stored ID, the
# two service pages open, and a start with a stored e-mail address shows no window. In
# the test command's locale run (code page 932) texts with double-byte characters whose
# trail byte is the backslash's go through the dialog and back.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"
: "${QUILLORY_VERSION:?the project version, set by ctest}"

dialog="Quillory - Corvanta"
acp=$(window_tool acp | tr -d '\r')
if [ -n "${QUILLORY_EXPECT_ACP:-}" ] && [ "$acp" != "$QUILLORY_EXPECT_ACP" ]; then
  fail "the locale run expects ANSI code page $QUILLORY_EXPECT_ACP but got $acp"
  exit 1
fi
# Any other version is offered; this one differs from the program's whatever it is.
start_quillory --current-version "$QUILLORY_VERSION.1"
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
state() { window_tool control-state "$dialog" "$1" | tr -d '\r'; }
text() { window_tool control-text "$dialog" "$1" | tr -d '\r'; }
# Enabled, visible, check state: the ID box disabled and blank, its label hidden,
# "Update" enabled; no Run value and no update option stored.
[ "$(state 161)" = "0 1 0" ] && [ "$(text 161)" = "" ] && [ "$(state 172 | cut -d' ' -f2)" = 0 ] &&
  [ "$(state 142 | cut -d' ' -f1)" = 1 ] && pass "ID locked: box disabled and blank, label hidden" ||
  fail "ID box $(state 161) '$(text 161)', label $(state 172), Update $(state 142)"
[ "$(state 150 | cut -d' ' -f3)" = 0 ] && [ "$(state 151 | cut -d' ' -f3)" = 1 ] &&
  pass "first start: Run unchecked, updates checked" || fail "check boxes: $(state 150) / $(state 151)"

shown_flag() { window_tool window-rect "$dialog" | tr -d '\r' | cut -d' ' -f5; }
shown() { [ "$(shown_flag)" = 1 ]; }

# Escape does nothing; Enter while "Cancel" has the focus cancels: it hides and stores
# nothing. (With the focus set past the dialog manager, "OK" would stay the default.)
window_tool set-text "$dialog" 160 someone@example.com
window_tool key "$dialog" 160 0x1B
sleep 1
shown && pass "Escape keeps the options" || fail "Escape hid the options"
window_tool key "$dialog" 141 0x0D
sleep 1
! shown && pass "Enter on Cancel hides the options" || fail "Enter on Cancel left the options shown"
"$wine_run" reg query 'HKCU\Software\Quillory' /v Email >/dev/null 2>&1 && fail "Enter on Cancel stored the e-mail" ||
  pass "Enter on Cancel stored nothing"

# "Show Options" from the tray menu, the account typed with "Update" for the ID (the
# boxes make the letters lower and upper case), the Run box, and Enter in the ID box
# acting as OK.
window_tool post-command "$dialog" 182
sleep 1
[ "$(text 160)" = "" ] && pass "options refilled from the stored values" || fail "e-mail box kept the cancelled edit"
window_tool focus "$dialog" 160
window_tool type "$dialog" 160 Demo@Quillory.TEST
window_tool post-command "$dialog" 142
sleep 0.5
[ "$(state 161)" = "1 1 0" ] && [ "$(state 172 | cut -d' ' -f2)" = 1 ] && [ "$(state 142 | cut -d' ' -f1)" = 0 ] &&
  [ "$(window_tool focus-id "$dialog" | tr -d '\r')" = 161 ] && pass "Update unlocks the ID box and focuses it" ||
  fail "after Update: ID box $(state 161), label $(state 172), Update $(state 142)"
window_tool type "$dialog" 161 demo1234
window_tool click "$dialog" 150
sleep 0.5
[ "$(text 160)" = demo@quillory.test ] && [ "$(text 161)" = DEMO1234 ] && pass "typed letters change case" ||
  fail "boxes show '$(text 160)' and '$(text 161)'"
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

# The check boxes show the stored values: "false" alone unchecks the update box, any
# Run value checks the Run box. "Cancel" stores nothing, so the cases stay apart.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
while read -r update run expected; do
  if [ "$update" = - ]; then
    "$wine_run" reg delete 'HKCU\Software\Quillory' /v CheckForUpdate /f >/dev/null 2>&1
  else
    "$wine_run" reg add 'HKCU\Software\Quillory' /v CheckForUpdate /t REG_SZ /d "$update" /f >/dev/null
  fi
  if [ "$run" = - ]; then
    "$wine_run" reg delete "$run_key" /v Quillory /f >/dev/null 2>&1
  else
    "$wine_run" reg add "$run_key" /v Quillory /t REG_SZ /d "$run" /f >/dev/null
  fi
  window_tool post-command "$dialog" 182
  # The command is posted: poll until the dialog shows the expected states (or give up).
  for _ in $(seq 20); do
    shown_states="$(state 151 | cut -d' ' -f3) $(state 150 | cut -d' ' -f3)"
    [ "$shown_states" = "$expected" ] && break
    sleep 0.25
  done
  [ "$shown_states" = "$expected" ] && pass "update '$update', Run '$run': boxes $expected" ||
    fail "update '$update', Run '$run': boxes $shown_states, expected $expected"
  window_tool post-command "$dialog" 141
  sleep 0.5
done <<'CASES'
false - 0 0
- anything 1 1
true - 1 0
no x 1 1
FALSE - 1 0
CASES

# "OK" (Enter in the e-mail box) without "Update" keeps the stored ID, whatever the
# blank, disabled box holds.
window_tool post-command "$dialog" 182
sleep 0.5
window_tool set-text "$dialog" 161 WRONG-ID
window_tool focus "$dialog" 160
window_tool key "$dialog" 160 0x0D
sleep 3
! shown && [ "$(status_line | tr -d '\r')" = "Status: okay" ] && pass "OK without Update keeps the stored ID" ||
  fail "after OK without Update: status '$(status_line)'"

# "Website" and "Access Account" open the service's pages in the default browser, here
# a stand-in that writes down the address it was given.
handler_key='HKLM\Software\Classes\http\shell\open\command'
old_handler=$("$wine_run" reg query "$handler_key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p')
opened="$data_folder/opened.txt"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
"$wine_run" reg add "$handler_key" /ve /t REG_SZ /f \
  /d "\"$(windows_path "$WINDOW_TOOL")\" record-args \"$(windows_path "$opened")\" \"%1\"" >/dev/null
# "Website" is a button of the options (it does nothing while they are hidden); "Access
# Account" comes from the tray menu.
for case in "143 /quillory/" "181 /account/"; do
  read -r command path <<<"$case"
  rm -f "$opened"
  if [ "$command" = 143 ]; then
    window_tool post-command "$dialog" 182
    wait_output 10 '^1' shown_flag || fail "the options did not show for Website"
  fi
  window_tool post-command "$dialog" "$command"
  for ((i = 0; i < 60; i++)); do
    [ -s "$opened" ] && break
    sleep 0.25
  done
  [ "$(cat "$opened" 2>/dev/null)" = "$service_url$path" ] && pass "command $command opens $path" ||
    fail "command $command opened '$(cat "$opened" 2>/dev/null)', expected $service_url$path"
  [ "$command" = 143 ] && window_tool post-command "$dialog" 141
done
if [ -n "$old_handler" ]; then
  "$wine_run" reg add "$handler_key" /ve /t REG_SZ /d "$old_handler" /f >/dev/null
else
  "$wine_run" reg delete "$handler_key" /ve /f >/dev/null 2>&1
fi

# With a double-byte ANSI code page: an address whose characters have the backslash's
# byte as trail byte is read from the box whole and shown again as it was stored.
if [ "$acp" = 932 ]; then
  double_byte=$'\xe8\xa1\xa8\xe3\x82\xbd\xe8\x83\xbd'  # U+8868 U+30BD U+80FD: trail bytes 0x5C in 932
  window_tool post-command "$dialog" 182
  sleep 0.5
  # As hexadecimal UTF-8: Wine may read the Unix command line as ASCII.
  window_tool set-text "$dialog" 160 "hex:$(printf '%s' "${double_byte}@example.test" | od -An -tx1 | tr -d ' \n')"
  window_tool focus "$dialog" 160
  window_tool key "$dialog" 160 0x0D
  sleep 1
  window_tool post-command "$dialog" 182
  sleep 0.5
  [ "$(text 160)" = "${double_byte}@example.test" ] && pass "double-byte address read whole and shown again" ||
    fail "double-byte address came back as '$(text 160)'"
  window_tool post-command "$dialog" 141
fi

# Windows ends the session: the shutdown runs once with its own closing line, and the
# program ends by itself.
window_tool send-message "$dialog" 0x0011 0 0 >/dev/null
window_tool send-message "$dialog" 0x0016 1 0 >/dev/null
wait_exit "$quillory" 30 && pass "the end of the session ended the program" ||
  fail "program still running after the end of the session"
log=$(tr -d '\r' <"$data_folder/logSystem.txt")
[ "$(grep -c 'Closed down by system\.' <<<"$log")" -eq 1 ] && ! grep -q 'Closed down by user' <<<"$log" &&
  [ "$(tail -n 1 <<<"$log")" = "$(printf '%070d' 0 | tr 0 -)" ] && pass "end of session closes the log once" ||
  fail "log ends with: $(tail -n 3 <<<"$log")"
"$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Quillory /f >/dev/null 2>&1

# A start with a stored e-mail address shows no window, only the tray icon (no update
# check either, whose offer would be a window of its own). (Wine does not make the first
# ShowWindow call the starter's show command as Windows does: the show window tests do.)
# The window is watched from its creation on: not even the modal run's first show may
# make it visible for an instant.
store_demo_account
"$wine_run" reg add 'HKCU\Software\Quillory' /v CheckForUpdate /t REG_SZ /d false /f >/dev/null
watch_out=$(mktemp)
window_tool watch-hidden "$dialog" 20 >"$watch_out" &
watcher=$!
helper_pids+=("$watcher")
sleep 1
start_program
quillory=$program_pid
wait_output 30 '^Status: okay' status_line || fail "second start: status is '$(status_line)'"
wait "$watcher"
[ "$(tr -d '\r' <"$watch_out")" = hidden ] && pass "a start with a stored e-mail address shows no window, not even at once" ||
  fail "the options showed at a start with an e-mail address: $(cat "$watch_out")"
rm -f "$watch_out"
exit_program "$quillory" || true
[ "$failures" -eq 0 ]
