#!/usr/bin/env bash
# From a page in front to a menu command, in the whole program under Wine: the tray tip
# for an unlisted book, a right click that opens the menu, "In Collection", and the new
# tip, with the item added at the reference service.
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
