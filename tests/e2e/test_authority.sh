# A throwaway certificate authority for https tests, trusted only in the current Wine
# prefix. Sourced. Needs openssl; test_authority_trust needs TRUST_ROOT (the trust_root
# tool) or finds it beside WINDOW_TOOL.
#   test_authority_make DIR
#     a new authority in DIR: DIR/ca.key, DIR/ca.pem, DIR/ca.der.
#   test_authority_issue DIR NAME DNSNAME DAYS_FROM DAYS_TO
#     a server key and certificate DIR/NAME.key, DIR/NAME.pem for DNSNAME (its only
#     subject alternative name), signed by DIR's authority, valid from today + DAYS_FROM to
#     today + DAYS_TO (both may be negative: -30 -1 is an expired one).
#   test_authority_trust DIR
#     adds DIR/ca.der to the local machine's Root store of WINEPREFIX.
#   test_authority_untrust DIR
#     takes DIR/ca.der out of that store again (true when it is not there).
# Every function is false, with a line on stderr, when a step fails.

test_authority_make() {
  local dir=$1
  mkdir -p "$dir" || return 1
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 3650 \
    -subj "/CN=Quillory test authority $(date -u +%s%N)" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    >/dev/null 2>"$dir/openssl.log" &&
    openssl x509 -in "$dir/ca.pem" -outform DER -out "$dir/ca.der" 2>>"$dir/openssl.log" ||
    { echo "test_authority_make: openssl failed: $(cat "$dir/openssl.log")" >&2; return 1; }
}

# openssl ca is the one openssl command that takes a start date in the past.
test_authority_issue() {
  local dir=$1 name=$2 dns=$3 from=$4 to=$5 conf
  [ -f "$dir/ca.key" ] || { echo "test_authority_issue: no authority in $dir" >&2; return 1; }
  mkdir -p "$dir/ca.db" && touch "$dir/ca.db/index.txt" || return 1
  conf="$dir/$name.cnf"
  cat >"$conf" <<CONF
[ca]
default_ca = test
[test]
database = $dir/ca.db/index.txt
new_certs_dir = $dir/ca.db
certificate = $dir/ca.pem
private_key = $dir/ca.key
default_md = sha256
policy = any
unique_subject = no
rand_serial = yes
copy_extensions = none
[any]
commonName = supplied
[server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:$dns
CONF
  openssl req -new -newkey rsa:2048 -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" -subj "/CN=$dns" \
    >/dev/null 2>"$dir/openssl.log" &&
    openssl ca -batch -config "$conf" -extensions server -notext -in "$dir/$name.csr" \
      -out "$dir/$name.pem" -startdate "$(date -u -d "$from days" +%Y%m%d%H%M%SZ)" \
      -enddate "$(date -u -d "$to days" +%Y%m%d%H%M%SZ)" >/dev/null 2>>"$dir/openssl.log" ||
    { echo "test_authority_issue: openssl failed: $(cat "$dir/openssl.log")" >&2; return 1; }
}

test_authority_trust() { test_authority_run_trust_root test_authority_trust "$1"; }
test_authority_untrust() { test_authority_run_trust_root test_authority_untrust "$1" --remove; }

# The trust_root tool on DIR/ca.der: CALLER DIR [--remove].
test_authority_run_trust_root() {
  local caller=$1 dir=$2 tool=${TRUST_ROOT:-}
  [ -n "$tool" ] || tool="$(dirname "${WINDOW_TOOL:?$caller needs TRUST_ROOT or WINDOW_TOOL}")/trust_root.exe"
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  "$root/cmake/wine-run.sh" "$tool" ${3:+"$3"} "$(printf 'Z:%s' "$(cd "$dir" && pwd)/ca.der" | tr / '\\')" \
    >/dev/null || { echo "$caller: $tool failed for $dir/ca.der" >&2; return 1; }
}
