#!/usr/bin/env bash
# The tray menu opened while the service answers the page's identification but holds the
# item's requests (silent, then trickling): the menu's requests share one budget of 5 s,
# so the window answers every message within about that while the menu is being opened,
# and the menu opens. The service is the reference service behind silent_service.py,
# which holds the item id and item requests.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"

dialog="Quillory - Corvanta"
limit_ms=5000
slack_ms=1500  # scheduling under a loaded machine
work=$(mktemp -d)
export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
printf 'New book - Browser\thttps://media.example.test/item/m-3003\n' >"$QUILLORY_SCRIPTED_ADDRESSES"

# The reference service, and in front of it a service that holds the item's requests.
start_partly_silent_service() {
  start_reference_service
  start_silent_service "$1" "" "${2:-}" --upstream "$service_url" --hold 'method=get_item_id&,method=get_item&'
  server_url="http://127.0.0.1:$silent_port"
}

for mode in silent trickle; do
  journal="$work/$mode.txt"
  start_quillory --signed-in --no-update-check --server "start_partly_silent_service $journal $([ "$mode" = trickle ] && echo trickle)"
  quillory=$program_pid
  wait_output 30 '^Status: okay' status_line || fail "$mode: not signed in: status is '$(status_line)'"
  window_tool show-window "New book - Browser" 60 &
  helper_pids+=($!)
  # The worker took up the page: the menu identifies it again.
  wait_output 30 'method=parse_site_information&' cat "$journal" || fail "$mode: the worker never took up the page"

  trips_out="$work/$mode-trips.txt"
  window_tool round-trips "$dialog" 15 >"$trips_out" &
  trips=$!
  helper_pids+=("$trips")
  sleep 1
  before=$(grep -c 'method=get_item' "$journal")
  window_tool post-message "$dialog" 0x83E8 0 0x0204
  window_tool close-menu 20 && pass "$mode: the menu opened" || fail "$mode: no menu"
  wait "$trips"
  asked=$(($(grep -c 'method=get_item' "$journal") - before))
  ((asked >= 1)) && pass "$mode: the menu asked for the item ($asked requests held)" ||
    fail "$mode: the menu's item requests never reached the service"
  longest=$(sed -n 's/^longest \([0-9]*\) .*/\1/p' "$trips_out" | tr -d '\r')
  [ -n "$longest" ] && ((longest <= limit_ms + slack_ms)) &&
    pass "$mode: the window answered every message within $longest ms while the menu opened" ||
    fail "$mode: the window left a message waiting while the menu opened: '$(cat "$trips_out")'"
  exit_program "$quillory"
  stop_programs
done

rm -rf "$work"
[ "$failures" -eq 0 ]
