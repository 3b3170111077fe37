#!/usr/bin/env bash
# The recommended deployment for real: Debian's nginx with deploy/nginx-quillory.conf on
# 127.0.0.1 in front of the service (--trusted-proxy 127.0.0.1). Signs in and identifies
# a page through it, and shows that the throttle sees each client's own address.
# Arguments: the service executable, the deployment file, the demo seed.
set -uo pipefail
service_bin=$1 deploy_conf=$2 seed=$3
work=$(mktemp -d)
service_pid='' nginx_pid=''
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

"$service_bin" --port 0 --db "$work/data.sqlite3" --seed "$seed" --trusted-proxy 127.0.0.1 \
  --journal "$work/journal.txt" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/service.out" && break; sleep 0.1; done
service_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/service.out")
[ -n "$service_port" ] || { echo "FAIL the service did not start: $(cat "$work/service.err")"; exit 1; }

# The deployment file as it ships, with only this machine's port, addresses and
# certificate put in.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout "$work/key.pem" \
  -out "$work/cert.pem" 2>/dev/null
nginx_port=$(free_port)
sed -e "s|listen 443 ssl;|listen 127.0.0.1:$nginx_port ssl;|" -e '/listen \[::\]:443 ssl;/d' \
    -e "s|server 127.0.0.1:8421;|server 127.0.0.1:$service_port;|" \
    -e "s|/etc/ssl/certs/quillory.example.org.pem|$work/cert.pem|" \
    -e "s|/etc/ssl/private/quillory.example.org.key|$work/key.pem|" "$deploy_conf" >"$work/quillory.conf"
# The file's client and network maps, read from a query parameter in place of the peer's
# address (a test has only ::1 for an IPv6 source): each sample address must give its
# /64 and its /48.
map_port=$(free_port)
for name in client network; do
  sed -n "/^map \\\$remote_addr \\\$quillory_$name {/,/^}/p" "$deploy_conf" |
    sed -e "s/^map \\\$remote_addr \\\$quillory_$name {/map \$arg_a \$quillory_${name}_of_arg {/" \
        -e 's/\$remote_addr;/$arg_a;/'
done >"$work/client_map.conf"
grep -q quillory_network_of_arg "$work/client_map.conf" || { echo "FAIL no network map in $deploy_conf"; exit 1; }
mkdir -p "$work/temp"
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  include $work/quillory.conf;
  include $work/client_map.conf;
  server {
    listen 127.0.0.1:$map_port;
    location /client { return 200 "\$quillory_client_of_arg"; }
    location /network { return 200 "\$quillory_network_of_arg"; }
  }
}
CONF
[ "$(id -u)" -eq 0 ] && sed -i "1i user $(id -un);" "$work/nginx.conf"
nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' 2>"$work/nginx.err" &
nginx_pid=$!
base="https://127.0.0.1:$nginx_port"
for _ in $(seq 100); do curl -sk -o /dev/null "$base/access/internet-check.php" && break; sleep 0.1; done

# Connections and requests are counted per IPv4 address and per IPv6 /64, whichever way
# nginx writes the address (the longest run of zero groups as "::").
# Connections and requests are also counted per IPv4 /24 and IPv6 /48.
map_failures=0
while read -r address client network; do
  for kind in client network; do
    got=$(curl -s "http://127.0.0.1:$map_port/$kind?a=$address")
    [ "$got" = "${!kind}" ] || { echo "  $address gave $kind \"$got\", not ${!kind}"; map_failures=$((map_failures + 1)); }
  done
done <<'SAMPLES'
192.0.2.7 192.0.2.7 192.0.2
::ffff:192.0.2.7 192.0.2.7 192.0.2
::192.0.2.7 ::192.0.2.7 ::192.0.2.7
2001:db8:1:2:3:4:5:6 2001:db8:1:2 2001:db8:1
2001:db8:1:2::5 2001:db8:1:2 2001:db8:1
2001:db8:1:2:: 2001:db8:1:2 2001:db8:1
2001:db8::1 2001:db8:0:0 2001:db8:0
2001:db8::1:0:0:1 2001:db8:0:0 2001:db8:0
2001:db8:0:0:1:: 2001:db8:0:0 2001:db8:0
2001:db8:5::1 2001:db8:5:0 2001:db8:5
2001:db8:5::1:2:3 2001:db8:5:0 2001:db8:5
2001::1:2:3:4:5 2001:0:0:1 2001:0:0
2001::1 2001:0:0:0 2001:0:0
::1 0:0:0:0 0:0:0
::ffff:1 0:0:0:0 0:0:0
::1:2:3:4:5 0:0:0:1 0:0:0
::1:2:3:4:5:6 0:0:1:2 0:0:1
SAMPLES
[ "$map_failures" -eq 0 ] && pass "clients keyed by IPv4 address and IPv6 /64, networks by /24 and /48" ||
  fail "client and network keys ($map_failures wrong)"

# Status and body of a GET from a client address.
get() { curl -sk --interface "$1" -o "$work/body" -w '%{http_code}' "${@:3}" "$base$2"; }
sign_in() { get "$1" "/access/api/web-account.php?method=get_account_id&reg_email=demo%40quillory.test&reg_id=$2" "${@:3}"; }

status=$(sign_in 127.0.0.2 DEMO1234)
[ "$status" = 200 ] && [ "$(cat "$work/body")" = demo-account ] && pass "sign-in through nginx" ||
  fail "sign-in through nginx: $status $(cat "$work/body") $(cat "$work/nginx.err" "$work/error.log")"
page=$(printf 'https://media.example.test/item/m-1001' | base64 -w0)
status=$(get 127.0.0.2 "/access/api/quillory.php?method=parse_site_information&account_id=demo-account&url=$page")
grep -q '"site_item_id":"m-1001"' "$work/body" && [ "$status" = 200 ] && pass "page identified through nginx" ||
  fail "page identification: $status $(cat "$work/body")"

# Ten wrong IDs from one client block that client only.
for i in $(seq 10); do sign_in 127.0.0.3 "WRONG$i" >/dev/null; done
status=$(sign_in 127.0.0.3 DEMO1234)
[ "$status" = 429 ] && pass "the guessing client is refused" || fail "the guessing client got $status"
status=$(sign_in 127.0.0.4 DEMO1234)
[ "$status" = 200 ] && pass "another client signs in" || fail "another client got $status: $(cat "$work/body")"
# A client's own X-Forwarded-For is replaced by nginx: naming another client does not
# move its failures there, nor escape its own block.
status=$(sign_in 127.0.0.3 DEMO1234 -H 'X-Forwarded-For: 127.0.0.9')
[ "$status" = 429 ] && pass "a claimed address does not escape the block" || fail "a claimed address got $status"
status=$(sign_in 127.0.0.9 DEMO1234)
[ "$status" = 200 ] && pass "the claimed address is not blocked" || fail "the claimed address got $status"

# The limits at the door.
status=$(get 127.0.0.5 /account/ -X POST -H 'Content-Encoding: gzip' --data-binary x)
[ "$status" = 415 ] && pass "encoded body refused" || fail "encoded body got $status"
head -c 70000 /dev/zero | tr '\0' x >"$work/big"
status=$(get 127.0.0.5 /account/ -X POST --data-binary "@$work/big")
[ "$status" = 413 ] && pass "large body refused" || fail "large body got $status"
status=$(get 127.0.0.5 "/access/internet-check.php?pad=$(head -c 20000 /dev/zero | tr '\0' p)")
[ "$status" = 414 ] && pass "long request line refused" || fail "long request line got $status"

# One /24 holds at most 128 connections with a request in progress, however many
# addresses it spreads them over: eight addresses of 127.0.0.0/24 hold sixteen each (a
# POST whose body never comes), a ninth address of that /24 is refused while one of
# 127.0.1.0/24 is served.
python3 - "$nginx_port" "$work/holding" <<'PY' &
import socket, ssl, sys, os, time
port, flag = int(sys.argv[1]), sys.argv[2]
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
held = []
for host in range(10, 18):
    for _ in range(16):
        raw = socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % host, 0))
        conn = context.wrap_socket(raw)
        conn.sendall(b"POST /account/ HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\n")
        held.append(conn)
open(flag, "w").close()
time.sleep(3)
PY
holder_pid=$!
for _ in $(seq 100); do [ -e "$work/holding" ] && break; sleep 0.05; done
sleep 0.5
status=$(get 127.0.0.19 /access/internet-check.php)
[ "$status" = 429 ] && grep -q 'limiting connections by zone "quillory_networks"' "$work/error.log" &&
  pass "a /24's connections bounded" || fail "the 129th connection of a /24 got $status"
status=$(get 127.0.1.2 /access/internet-check.php)
[ "$status" = 200 ] && pass "another /24 is served meanwhile" || fail "another /24 got $status"
wait "$holder_pid"
status=$(get 127.0.0.19 /access/internet-check.php)
[ "$status" = 200 ] && pass "the /24 is served once its connections end" || fail "the /24 afterwards got $status"

echo "$failures failed"
[ "$failures" -eq 0 ]
