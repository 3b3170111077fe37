#!/usr/bin/env bash
# From a page in front to a menu command, in the whole program under Wine: the tray tip
# for an unlisted book, a right click that opens the menu, the hidden options' keys and
# buttons that do nothing after it, "In Collection", and the new tip, with the item added
# at the reference service.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

dialog="Quillory - Corvanta"
work=$(mktemp -d)
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
export SERVICE_JOURNAL="$work/service.txt"
printf 'New book - Browser\thttps://media.example.test/item/m-3003\n' >"$QUILLORY_SCRIPTED_ADDRESSES"

start_quillory --signed-in
quillory=$program_pid

window_tool show-window "New book - Browser" 30 &
helper_pids+=($!)
wait_output 10 '^MODIFY 0x00FF00 ' cat "$QUILLORY_TRAY_JOURNAL" && pass "unlisted book shows green" ||
  fail "no green frame: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"

# A right button press on the icon (the shell's callback message) opens the menu at once.
window_tool post-message "$dialog" 0x83E8 0 0x0204
window_tool close-menu 10 && pass "right click opened the menu" || fail "no menu after a right click"

# After the menu the hidden options dialog may still be the active window (on Windows
# with the focus on its e-mail box): the keys and buttons that store or act do nothing
# while the options are hidden. Delivered to the dialog itself, as Wine gives it no focus.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
"$wine_run" reg add "$run_key" /v Quillory /t REG_SZ /d '"C:\elsewhere\Quillory.exe"' /f >/dev/null
"$wine_run" reg add 'HKCU\Software\Quillory' /v CheckForUpdate /t REG_SZ /d true /f >/dev/null
settings() { "$wine_run" reg query 'HKCU\Software\Quillory' | tr -d '\r'; "$wine_run" reg query "$run_key" /v Quillory | tr -d '\r'; }
stored_before=$(settings)
handler_key='HKLM\Software\Classes\http\shell\open\command'
old_handler=$("$wine_run" reg query "$handler_key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p')
opened="$work/opened.txt"
"$wine_run" reg add "$handler_key" /ve /t REG_SZ /f \
  /d "\"$(printf 'Z:%s' "$WINDOW_TOOL" | tr / '\\')\" record-args \"$(printf 'Z:%s' "$opened" | tr / '\\')\" \"%1\"" >/dev/null
window_tool post-message "$dialog" 0x83E8 0 0x0204
window_tool close-menu 10 || fail "no menu after a right click"
window_tool post-command "$dialog" 142  # "Update" would put the stored ID into its box
sleep 1
[ "$(window_tool control-text "$dialog" 161 | tr -d '\r')" = "" ] && pass "the hidden Update button showed no ID" ||
  fail "the hidden ID box shows '$(window_tool control-text "$dialog" 161)'"
window_tool key "$dialog" 160 0x0D  # Enter in the e-mail box
for command in 140 143; do window_tool post-command "$dialog" "$command"; done
# A command posted after those shows they were all handled.
window_tool post-command "$dialog" 182
wait_output 10 '^1 1' window_tool control-state "$dialog" 160 || fail "the options never showed"
window_tool post-command "$dialog" 141
[ "$(settings)" = "$stored_before" ] && pass "keys and buttons of the hidden options stored nothing" ||
  fail "stored values changed: before '$stored_before', after '$(settings)'"
[ ! -e "$opened" ] && pass "the hidden Website button opened nothing" || fail "opened $(cat "$opened")"
[ "$(status_line | tr -d '\r')" = "Status: okay" ] && pass "still signed in" || fail "status is '$(status_line)'"
if [ -n "$old_handler" ]; then
  "$wine_run" reg add "$handler_key" /ve /t REG_SZ /d "$old_handler" /f >/dev/null
else
  "$wine_run" reg delete "$handler_key" /ve /f >/dev/null 2>&1
fi

# "In Collection" from the media menu.
: >"$SERVICE_JOURNAL"
window_tool post-command "$dialog" 185
wait_output 10 '^MODIFY 0xFF7F00 ' cat "$QUILLORY_TRAY_JOURNAL" && pass "in collection shows blue" ||
  fail "no blue frame after the command: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"
grep -q 'method=insert_item&account_id=<redacted>&site_type=media&site_name=ExampleMedia&site_item_id=m-3003' \
  "$SERVICE_JOURNAL" && pass "item inserted" || fail "no insert: $(cat "$SERVICE_JOURNAL")"
grep -q 'method=update_item_metadata&.*IN_COLLECTION' "$SERVICE_JOURNAL" && pass "metadata written" ||
  fail "no metadata write: $(cat "$SERVICE_JOURNAL")"

exit_program "$quillory"
rm -rf "$work"
[ "$failures" -eq 0 ]
