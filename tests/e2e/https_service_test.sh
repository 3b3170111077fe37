#!/usr/bin/env bash
# The program over https under Wine, against the reference service with a certificate of
# a throwaway authority that only this test's Wine prefix trusts:
#  - it signs in, fetches both lists, identifies a page and runs an item command, with
#    the same requests in the same order as the same run over http;
#  - a certificate that must not be trusted (another authority, another name, expired)
#    stops every request before it reaches the service: the log's line names WinINet's
#    own error, the program shows no internet access, and nothing is asked over http.
set -u
QUILLORY_EXE=$1
WINDOW_TOOL=$2
REFERENCE_SERVICE=$3
source "$(dirname "$0")/wine_program.sh"
source "$(dirname "$0")/test_authority.sh"

dialog="Quillory - Corvanta"
# The keys and certificates stay in the build folder (ctest's working folder).
work="$PWD/https_service"
export TRUST_ROOT="$(dirname "$WINDOW_TOOL")/trust_root.exe"
# A run killed before its trap ran left its authority trusted: remove it while its
# certificate is still here to name it.
if [ -f "$work/authority/ca.der" ]; then
  test_authority_untrust "$work/authority" || { fail "a test authority of an earlier run stays trusted"; exit 1; }
fi
rm -rf "$work"
mkdir -p "$work"
authority="$work/authority"
other="$work/other_authority"
test_authority_make "$authority" && test_authority_issue "$authority" good localhost -1 30 &&
  test_authority_issue "$authority" wrong_name elsewhere.test -1 30 &&
  test_authority_issue "$authority" expired localhost -30 -1 &&
  test_authority_make "$other" && test_authority_issue "$other" other localhost -1 30 &&
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/self.key" -out "$work/self.pem" -days 30 \
    -subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1 ||
  { fail "could not make the test authorities"; exit 1; }
# The prefix keeps no test authority once the test ends (a killed run's at the next run).
trusted=false
finish() {
  local status=$?
  stop_programs
  if $trusted; then
    test_authority_untrust "$authority" || { fail "the test authority is still trusted"; status=1; }
  fi
  [ "$status" -eq 0 ] && rm -rf "$work"
  exit "$status"
}
trap finish EXIT
test_authority_trust "$authority" || { fail "could not trust the test authority"; exit 1; }
trusted=true

export QUILLORY_SCRIPTED_ADDRESSES="$work/addresses.txt"
export QUILLORY_TRAY_JOURNAL="$work/tray.txt"
export QUILLORY_INTERNET_JOURNAL="$work/internet.txt"
printf 'Book - Browser\thttps://media.example.test/item/m-1001\n' >"$QUILLORY_SCRIPTED_ADDRESSES"
printf 'New book - Browser\thttps://media.example.test/item/m-3003\n' >>"$QUILLORY_SCRIPTED_ADDRESSES"

# The journal's request targets, without the probes of the dialog's tick, whose number
# depends on how long each step took.
requests() { grep -v '^/access/internet-check\.php' "$1"; }

# One run: sign in (the account and both lists), a listed book in front, then an unlisted
# one and "In Collection" for it; `$1` names the run, the rest go to the service.
run_scenario() {
  local name=$1
  shift
  export SERVICE_JOURNAL="$work/$name.journal"
  : >"$QUILLORY_TRAY_JOURNAL"
  : >"$QUILLORY_INTERNET_JOURNAL"
  start_quillory --signed-in --no-update-check "$@" || return 1
  local quillory=$program_pid
  # Each window is shown for a bounded time and waited for, so none is left in front of
  # the next run.
  window_tool show-window "Book - Browser" 6 &
  local book=$!
  wait_output 15 '^MODIFY 0xFF7F00 ' cat "$QUILLORY_TRAY_JOURNAL" || fail "$name: no blue frame for the listed book"
  wait "$book"
  : >"$QUILLORY_TRAY_JOURNAL"
  window_tool show-window "New book - Browser" 12 &
  local new_book=$!
  wait_output 15 '^MODIFY 0x00FF00 ' cat "$QUILLORY_TRAY_JOURNAL" || fail "$name: no green frame for the new book"
  : >"$QUILLORY_TRAY_JOURNAL"
  window_tool post-command "$dialog" 185
  wait_output 15 '^MODIFY 0xFF7F00 ' cat "$QUILLORY_TRAY_JOURNAL" || fail "$name: no blue frame after In Collection"
  wait "$new_book"
  exit_program "$quillory"
  stop_programs
  grep -q '\[ERROR\]' "$data_folder/logSystem.txt" && fail "$name: errors logged: $(grep '\[ERROR\]' "$data_folder/logSystem.txt")"
  cp "$QUILLORY_INTERNET_JOURNAL" "$work/$name.internet"
  # The worker and the dialog thread each hold one WinINet session for the whole run.
  local openings
  openings=$(sed -n 's/^open //p' "$work/$name.internet" | sort | uniq -c | awk '{print $1}' | tr '\n' ' ')
  [ "$openings" = "1 1 " ] && pass "$name: one WinINet session opened on each of two threads" ||
    fail "$name: sessions opened per thread: '$openings' ($(grep -c '^url ' "$work/$name.internet") requests)"
  return 0
}

SERVICE_ORIGIN=http://127.0.0.1 run_scenario http && pass "over http: signed in, identified the page, ran In Collection"
SERVICE_ORIGIN=https://localhost run_scenario https --tls-cert "$authority/good.pem" --tls-key "$authority/good.key" &&
  pass "over https: signed in, identified the page, ran In Collection"
grep -q 'method=insert_item&.*site_item_id=m-3003' "$work/https.journal" && pass "the item command reached the service over https" ||
  fail "no insert over https: $(cat "$work/https.journal")"
# Every address the program sent a request to, in each run: http in the http run (the
# control that the journal sees them), https only in the https run.
for run in http https; do
  urls=$(sed -n 's/^url //p' "$work/$run.internet")
  others=$(grep -v "^$run://localhost:\|^$run://127\.0\.0\.1:" <<<"$urls")
  [ -n "$urls" ] && [ -z "$others" ] && pass "$run: all $(wc -l <<<"$urls") requests sent to $run addresses" ||
    fail "$run: requests to other addresses: $(tr '\n' ' ' <<<"${others:-none at all}")"
done
if [ "$(requests "$work/http.journal")" = "$(requests "$work/https.journal")" ]; then
  pass "the same $(requests "$work/https.journal" | wc -l) requests over https as over http"
else
  fail "requests differ: $(diff <(requests "$work/http.journal") <(requests "$work/https.journal") | tr '\n' '|')"
fi

# Certificates that must not be trusted, against a service that logs every request it
# is asked: the trusted row is the positive control that such a service is reached.
# Each refusal must be the certificate's own error: Windows' ERROR_INTERNET_INVALID_CA
# 12045, SEC_CERT_CN_INVALID 12038, SEC_CERT_DATE_INVALID 12037; for an issuer it cannot
# find (another authority), Wine answers 12057 (ERROR_INTERNET_SEC_CERT_REV_FAILED) instead. A listener that
# never finished a handshake (12157, 12029, 12002) says nothing of the certificate and
# fails its row.
# row: name, certificate, key, errors expected
rows=(
  "trusted|$authority/good.pem|$authority/good.key|"
  "self-signed|$work/self.pem|$work/self.key|12045"
  "another authority|$other/other.pem|$other/other.key|12045 12057"
  "another name|$authority/wrong_name.pem|$authority/wrong_name.key|12038"
  "expired|$authority/expired.pem|$authority/expired.key|12037"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name certificate key expected <<<"$row"
  export SERVICE_JOURNAL="$work/row.journal"
  : >"$SERVICE_JOURNAL"
  SERVICE_ORIGIN=https://localhost start_quillory --server \
    "start_reference_service --tls-cert $certificate --tls-key $key; server_url=\$service_url" --signed-in --no-update-check
  quillory=$program_pid
  if [ "$name" = trusted ]; then
    wait_output 30 '^Status: okay' status_line && pass "$name: signed in" || fail "$name: status is '$(status_line)'"
    [ -s "$SERVICE_JOURNAL" ] && pass "$name: requests reached the service" || fail "$name: no request reached the service"
  else
    wait_output 30 '^Error: no internet access' status_line && pass "$name: no internet access shown" ||
      fail "$name: status is '$(status_line)'"
    sleep 2
    [ ! -s "$SERVICE_JOURNAL" ] && pass "$name: no request reached the service" ||
      fail "$name: requests reached the service: $(tr '\n' ' ' <"$SERVICE_JOURNAL")"
    errors=$(tr -d '\r' <"$data_folder/logSystem.txt" | grep '\[ERROR\]' | sed 's/^\[[^]]*\]\[[^]]*\]//' | sort -u)
    if [[ "$errors" =~ ^\[ERROR\]\ RetrieveDataUrl\(\):\ InternetOpenUrl\(\)\ failed\ \[([0-9]+)\]$ ]] &&
      [[ " $expected " == *" ${BASH_REMATCH[1]} "* ]]; then
      pass "$name: logged WinINet's error ${BASH_REMATCH[1]}"
    else
      fail "$name: expected one of $expected, errors logged: $errors"
    fi
  fi
  exit_program "$quillory"
  stop_programs
done

# Nothing in the program offers to ignore a certificate error or follows a redirect from
# https to http. The flags' own names are the control that the search finds each.
ignoring='IGNORE_CERT|SECURITY_FLAG_IGNORE|IGNORE_REDIRECT_TO_HTTP|InternetErrorDlg|INTERNET_OPTION_SECURITY_FLAGS'
for flag in INTERNET_FLAG_IGNORE_CERT_CN_INVALID INTERNET_FLAG_IGNORE_CERT_DATE_INVALID \
  SECURITY_FLAG_IGNORE_UNKNOWN_CA INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP InternetErrorDlg \
  INTERNET_OPTION_SECURITY_FLAGS; do
  grep -qE "$ignoring" <<<"  flags |= $flag;" || fail "the search would not find $flag"
done
if grep -rnE "$ignoring" \
  "$e2e_root/service" "$e2e_root/app" "$e2e_root/core" "$e2e_root/ui" "$e2e_root/browser"; then
  fail "the code above may ignore a certificate error or follow a redirect to http"
else
  pass "no code ignores a certificate error or follows a redirect to http"
fi

[ "$failures" -eq 0 ]
