#!/usr/bin/env bash
# Signing in against a service that answers, but only after 2 s per account and list
# request: the three requests of a sign-in do not fit in the 5 s that the window's
# requests of one message share. The account is asked for once, the lists that were cut
# come at the next ticks, and then a page in front shows its item. The service is the
# reference service behind silent_service.py, which holds those requests 2 s each.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

work=$(mktemp -d)
journal="$work/slow.txt"
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
printf 'Book - Browser\thttps://media.example.test/item/m-1001\n' >"$QUILLORY_SCRIPTED_ADDRESSES"
lookup='method=get_account_id&'
sites='method=get_supported_sites&'
browsers='method=get_ui_automation_data_browser_url&'

start_slow_sign_in_service() {
  start_reference_service
  start_silent_service "$journal" "" "" --upstream "$service_url" --hold "$lookup,$sites,$browsers" --hold-ms 2000
  server_url="http://127.0.0.1:$silent_port"
}

started=$SECONDS
start_quillory --signed-in --no-update-check --server start_slow_sign_in_service
quillory=$program_pid

answered() { grep -c "^answered .*$1" "$journal"; }
both_lists() { echo "$(answered "$sites") $(answered "$browsers")"; }
if wait_output 30 '^[1-9][0-9]* [1-9]' both_lists; then
  pass "both lists arrived $((SECONDS - started)) s after the start"
else
  fail "the lists never both arrived: $(grep -E '^(request|answered)' "$journal" | cut -c1-60 | tr '\n' '|')"
fi
asked() { grep -c "^request .*$1" "$journal"; }
sleep 3  # a few more ticks: nothing of the sign-in is asked again
asked_lookups=$(asked "$lookup")
[ "$asked_lookups" -eq 1 ] && pass "the account was asked for once" ||
  fail "the account was asked for $asked_lookups times"
for list in "$sites" "$browsers"; do
  [ "$(answered "$list")" -eq 1 ] && pass "${list%&} answered once" || fail "${list%&} answered $(answered "$list") times"
done
cut=$(($(asked "$sites") + $(asked "$browsers") - $(answered "$sites") - $(answered "$browsers")))
((cut >= 1)) && pass "$cut list requests were cut by the budget" ||
  fail "no list request was cut: the service was not slow enough to show anything"

wait_output 15 '^Status: okay' status_line && pass "signed in" || fail "status is '$(status_line)'"
# The supported sites are there: the listed book in front shows blue.
window_tool show-window "Book - Browser" 8 &
helper_pids+=($!)
wait_output 15 '^MODIFY 0xFF7F00 ' cat "$QUILLORY_TRAY_JOURNAL" && pass "the listed book shows blue" ||
  fail "no blue frame for the listed book: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"
# A slow service that answers is no lost connection.
check_slow_service_was_no_lost_connection
exit_program "$quillory"

rm -rf "$work"
[ "$failures" -eq 0 ]
