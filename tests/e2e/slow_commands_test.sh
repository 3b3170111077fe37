#!/usr/bin/env bash
# "In Collection" on an unlisted page against a service that answers every request about a
# second late: the command's six requests do not fit in one message's budget of 5 s, so it
# goes on at a message of its own; the item is stored in the collection at the service and
# the tip says so.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

dialog="Quillory - Corvanta"
work=$(mktemp -d)
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
journal="$work/slow.txt"
printf 'New book - Browser\thttps://media.example.test/item/m-3003\n' >"$QUILLORY_SCRIPTED_ADDRESSES"

start_slow_service() {
  start_reference_service
  upstream_url=$service_url
  start_silent_service "$journal" "" "" --upstream "$service_url" --delay 1000
  server_url="http://127.0.0.1:$silent_port"
}

start_quillory --signed-in --no-update-check --server start_slow_service
quillory=$program_pid
wait_output 60 '^Status: okay' status_line || fail "not signed in: status is '$(status_line)'"
window_tool show-window "New book - Browser" 60 &
helper_pids+=($!)
wait_output 30 '^MODIFY 0x00FF00 ' cat "$QUILLORY_TRAY_JOURNAL" || fail "the unlisted book never showed"

window_tool post-command "$dialog" 185  # "In Collection"
wait_output 30 '^MODIFY 0xFF7F00 .*Item in collection' cat "$QUILLORY_TRAY_JOURNAL" &&
  pass "the tip says the item is in the collection" ||
  fail "no blue frame after the command: $(tail -n 3 "$QUILLORY_TRAY_JOURNAL")"
ask() { python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' "$1"; }
api="$upstream_url/access/api/quillory.php"
item=$(ask "$api?method=get_item_id&account_id=demo-account&site_name=ExampleMedia&site_item_id=m-3003")
stored=$(ask "$api?method=get_item&item_id=$item")
grep -q 'IN_COLLECTION' <<<"$stored" && pass "the service's item is in the collection" ||
  fail "the service holds '$stored' for item '$item'"
writes=$(grep -c 'request .*method=update_item_metadata&' "$journal")
inserts=$(grep -c 'request .*method=insert_item&' "$journal")
[ "$writes" = 1 ] && [ "$inserts" = 1 ] && pass "one insert and one write" ||
  fail "$inserts inserts and $writes writes: $(grep request "$journal")"

# A slow service that answers is no lost connection.
check_slow_service_was_no_lost_connection
exit_program "$quillory"
rm -rf "$work"
[ "$failures" -eq 0 ]
