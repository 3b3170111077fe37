#!/usr/bin/env bash
# The demo as a newcomer runs it: the demo build of Quillory and the Demo Browser under
# Wine against the reference service. Going to the listed book in the Demo Browser turns
# the tray icon blue; an address typed and gone to is read as well; the account page shows
# the demo account's lists; both programs end when asked.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
DEMO_BROWSER=$4
source "$(dirname "$0")/wine_program.sh"

work=$(mktemp -d)
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
browser_title() { echo "$1 - Demo Browser"; }

start_quillory --signed-in && pass "signed in"
quillory=$program_pid

"$wine_run" "$DEMO_BROWSER" "$service_url" &
browser=$!
program_pids+=("$browser")
start_page=$(browser_title "Quillory demo")
wait_output 30 '.' window_tool window-rect "$start_page" && pass "Demo Browser started" ||
  fail "no Demo Browser window"
# The newcomer looks at the Demo Browser: it stays in front whatever else runs meanwhile.
window_tool keep-in-front "$start_page" 60 &
helper_pids+=($!)

# The first demo link: the book the demo account has in its collection.
window_tool click "$start_page" 1100 || fail "no demo link to click"
book=$(browser_title "The Example Book")
wait_output 10 '.' window_tool window-rect "$book" && pass "title follows the page" || fail "no window titled '$book'"
[ "$(window_tool edit-text "$book" 1000 | tr -d '\r')" = "https://media.example.test/item/m-1001" ] &&
  pass "address box holds the book's address" || fail "address box: $(window_tool edit-text "$book" 1000)"
if wait_output 15 '^MODIFY 0xFF7F00 Quillory - Item in collection - Started' cat "$QUILLORY_TRAY_JOURNAL"; then
  pass "listed book shows blue with its tip"
else
  fail "no blue frame for the listed book: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"
fi

# An address typed into the box and gone to.
window_tool set-text "$book" 1000 "https://media.example.test/item/m-7007"
window_tool click "$book" 1
wait_output 10 '^MODIFY 0x00FF00 ' cat "$QUILLORY_TRAY_JOURNAL" && pass "typed address of a new book shows green" ||
  fail "no green frame for the typed address: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"

# The account page (the last link), fetched from the reference service, lists the demo
# account's book.
new_book=$(browser_title "A New Book")
window_tool click "$new_book" 1106 || fail "no window titled '$new_book'"
lists=$(browser_title "Quillory lists")
wait_output 10 'm-1001' window_tool edit-text "$lists" 1001 && pass "account page lists the book" ||
  fail "account page shows: $(window_tool edit-text "$lists" 1001 | head -n 5)"

# Quit: Exit from the tray menu ends Quillory; closing the Demo Browser ends it.
exit_program "$quillory" && pass "Quillory ended"
window_tool post-message "$lists" 0x10 0 0
wait_exit "$browser" 15 && pass "Demo Browser closed" || fail "Demo Browser did not end"

rm -rf "$work"
[ "$failures" -eq 0 ]
