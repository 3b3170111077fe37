#!/usr/bin/env bash
# The whole watch under Wine against the reference service, with a scripted address
# reader in place of UI Automation: a page brought to the front changes the tray icon
# within a cycle; a service that went away shows "no internet access"; Exit while a
# request hangs ends at once with the closing lines once; the main thread is in a
# single-threaded COM apartment from the tray icon's creation to its removal, the
# worker's address reads in the multithreaded one.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

work=$(mktemp -d)
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
export QUILLORY_APARTMENT_JOURNAL="$work/apartments.txt"
printf 'Book - Browser\thttps://media.example.test/item/m-1001\n' >"$QUILLORY_SCRIPTED_ADDRESSES"
printf 'Other book - Browser\thttps://media.example.test/item/m-2002\n' >>"$QUILLORY_SCRIPTED_ADDRESSES"
printf 'Fund - Browser\thttps://invest.example.test/fund/ABC\n' >>"$QUILLORY_SCRIPTED_ADDRESSES"

start_quillory --signed-in && pass "signed in"
quillory=$program_pid

# A listed book in front: blue frame and a tip about the book.
window_tool show-window "Book - Browser" 6 &
helper_pids+=($!)
if wait_output 10 '^MODIFY 0xFF7F00 ' cat "$QUILLORY_TRAY_JOURNAL"; then
  pass "listed book shows blue"
else
  fail "no blue frame for the listed book: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"
fi

# An unknown book: green frame.
window_tool show-window "Other book - Browser" 6 &
helper_pids+=($!)
wait_output 10 '^MODIFY 0x00FF00 ' cat "$QUILLORY_TRAY_JOURNAL" && pass "unknown book shows green" ||
  fail "no green frame for the unknown book: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"

# The service goes away: the next page change finds no internet.
kill "$service_pid"
wait "$service_pid" 2>/dev/null
window_tool show-window "Fund - Browser" 6 &
helper_pids+=($!)
wait_output 15 '^Error: no internet access' status_line && pass "no internet access shown" ||
  fail "status is '$(status_line)'"
tr -d '\r' <"$QUILLORY_TRAY_JOURNAL" | grep -q '^MODIFY 0x0000FF Quillory - No internet access\.$' &&
  pass "red no-internet tip" || fail "no red no-internet tip: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"

# The service is back at the same address: the dialog's probe finds it and signs in again.
SERVICE_PORT=$service_port start_reference_service
wait_output 15 '^Status: okay' status_line && pass "back online" || fail "status is '$(status_line)'"

# A service that accepts and never answers, at the same address: the worker hangs in a
# request for the next page. Exit must still end the program at once, with the closing
# lines once.
kill "$service_pid"
wait "$service_pid" 2>/dev/null
start_silent_service "$work/silent.txt" "$service_port"
window_tool show-window "Book - Browser" 4 &
helper_pids+=($!)
sleep 3
start=$SECONDS
exit_program "$quillory" && {
  ((SECONDS - start <= 10)) && pass "exit with a hanging request took $((SECONDS - start)) s" ||
    fail "exit took $((SECONDS - start)) s"
  closings=$(grep -c 'Closed down by user\.' "$data_folder/logSystem.txt")
  [ "$closings" -eq 1 ] && pass "closing line once" || fail "closing line $closings times"
  tail -n 1 "$data_folder/logSystem.txt" | tr -d '\r' | grep -qx -- '-\{70\}' && pass "log ends with the dash line" ||
    fail "log ends with: $(tail -n 1 "$data_folder/logSystem.txt")"
}

apartments=$(tr -d '\r' <"$QUILLORY_APARTMENT_JOURNAL" | sort -u | tr '\n' ' ')
[ "$apartments" = "address-read MTA tray-add STA tray-delete STA " ] && pass "COM apartments: $apartments" ||
  fail "COM apartments: $apartments"

rm -rf "$work"
[ "$failures" -eq 0 ]
