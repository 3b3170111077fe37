#!/usr/bin/env bash
# The release folder as `bash scripts/package.sh` makes it from the two Windows builds:
# its contents and the plug-in zip's layout (the example built against the unpacked zip in
# every flavour and run under Wine in amd64-unicode); the same release built a second time
# in another folder, byte for byte; and a release signed with a throwaway certificate
# authority, every signature verified, the signed files equal to the unsigned ones but for
# their signatures. Prints "PASS <check>" or "FAIL <check>: reason" per check and the
# seconds the second build and the signing took; exits non-zero on a failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
failures=0
pass() { echo "PASS release: $1"; }
fail() { echo "FAIL release: $1: $2"; failures=$((failures + 1)); }
expect() {  # expect <name> <command...>
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name" "command failed: $*"; fi
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Signing options without a certificate are refused before anything is built, as is a
# certificate without its key.
refused_before_building() {  # refused_before_building ARGUMENTS...
  local out status
  out=$(bash scripts/package.sh "$@" 2>&1)
  status=$?
  [ "$status" -eq 2 ] && grep -q '^package.sh: ' <<<"$out" && ! grep -q '^dist/' <<<"$out"
}
printf 'x\n' >"$scratch/a-file"
for arguments in "--timestamp http://127.0.0.1:9" "--key-password-file $scratch/a-file" "--key $scratch/a-file" \
                 "--cert $scratch/a-file" "--timestamp"; do
  # shellcheck disable=SC2086 # one case's words
  expect "package.sh refuses $arguments (exit 2)" refused_before_building $arguments
done

# The release is built from committed sources; the second build takes the same time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
if ! log=$(bash scripts/package.sh 2>&1); then
  fail "package.sh" "$(tail -3 <<<"$log" | tr '\n' ' ')"
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x86/CMakeCache.txt)
installer="Quillory-$version-setup.exe"
zip_name="Corvanta_NSIS_Plugin-$version.zip"
expected="$zip_name $installer SHA256SUMS"
actual=$(ls dist | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] && pass "dist holds $expected" || fail "dist holds $expected" "$actual"
expect "installer is the build's x86-ansi installer" cmp -s "dist/$installer" "build/windows-x86/installer/$installer"
expect "SHA256SUMS match" bash -c "cd dist && sha256sum --quiet -c SHA256SUMS"

# --- The plug-in zip as NSIS users lay it out.
unpacked=$scratch/zip
unzip -q "dist/$zip_name" -d "$unpacked"
layout="Docs/Corvanta_NSIS_Plugin/README.md
Examples/Corvanta_NSIS_Plugin/example.nsi
Include/Corvanta_NSIS_Plugin.nsh
Plugins/amd64-unicode/Corvanta_NSIS_Plugin.dll
Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll
Plugins/x86-unicode/Corvanta_NSIS_Plugin.dll"
listed=$(unzip -Z1 "dist/$zip_name")
[ "$listed" = "$layout" ] && pass "zip holds exactly the NSIS layout, in sorted order" ||
  fail "zip holds exactly the NSIS layout, in sorted order" "$(tr '\n' ' ' <<<"$listed")"
for flavour in x86-ansi x86-unicode amd64-unicode; do
  build=build/windows-x86
  [ "$flavour" = amd64-unicode ] && build=build/windows-x64
  expect "zip holds the build's Plugins/$flavour/Corvanta_NSIS_Plugin.dll" \
    cmp -s "$unpacked/Plugins/$flavour/Corvanta_NSIS_Plugin.dll" "$build/Plugins/$flavour/Corvanta_NSIS_Plugin.dll"
done
exports="Uninstall_Zephrane Uninstall_Lumivex Uninstall_Quillory Uninstall_Dravelle Uninstall_Orbrath
         Update_File_Locations_Zephrane Upload_Info"
missing=""
for export in $exports; do
  grep -q "^!macro Corvanta_$export\b" "$unpacked/Include/Corvanta_NSIS_Plugin.nsh" || missing+="macro:$export "
  grep -q "^  Corvanta_NSIS_Plugin::$export\b" "$unpacked/Include/Corvanta_NSIS_Plugin.nsh" || missing+="call:$export "
  grep -q "\${Corvanta_$export}" "$unpacked/Examples/Corvanta_NSIS_Plugin/example.nsi" || missing+="example:$export "
  grep -q "^### .*\b$export\b" "$unpacked/Docs/Corvanta_NSIS_Plugin/README.md" || missing+="docs:$export "
done
[ -z "$missing" ] && pass "include, example and docs cover every export" ||
  fail "include, example and docs cover every export" "$missing"
for flavour in x86-ansi x86-unicode; do
  expect "example builds against the unpacked zip for $flavour" \
    makensis -V1 -DTARGET=$flavour "-DPLUGIN_DIR=$unpacked/Plugins" "-DINCLUDE_DIR=$unpacked/Include" \
    "-DOUT_FILE=$scratch/example-$flavour.exe" "$unpacked/Examples/Corvanta_NSIS_Plugin/example.nsi"
done
# The 64-bit one runs: its installer and uninstaller under Wine, results read back.
run_log=$(bash tests/plugin/scripts/nsis_plugin_e2e.sh "$unpacked/Plugins/amd64-unicode" "$scratch/example-run" \
            amd64-unicode "$unpacked" 2>&1)
run_status=$?
grep '^FAIL' <<<"$run_log" | sed 's/^FAIL /FAIL release: example from the zip under Wine: /'
((run_status == 0)) && pass "example from the zip runs under Wine (amd64-unicode): $(grep -c '^PASS' <<<"$run_log") checks" ||
  failures=$((failures + 1))

# --- Reproducible: the same sources in another folder, built without the compiler cache
# (a cache could hand this folder's objects to the other and hide a path that leaks).
second=$scratch/second-folder/quillory
mkdir -p "$second"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$second"
started=$SECONDS
if ! log=$(cd "$second" && CCACHE_DISABLE=1 bash scripts/package.sh 2>&1); then
  fail "second release build in another folder" "$(tail -3 <<<"$log" | tr '\n' ' ')"
  exit 1
fi
echo "release: the second build took $((SECONDS - started)) s"
for file in "$installer" "$zip_name" SHA256SUMS; do
  expect "rebuilt in another folder: dist/$file is byte-identical" cmp "dist/$file" "$second/dist/$file"
done
for file in bin/Quillory.exe zip/Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll zip/Plugins/x86-unicode/Corvanta_NSIS_Plugin.dll \
            zip/Plugins/amd64-unicode/Corvanta_NSIS_Plugin.dll installer-plugins/x86-ansi/QuilloryInstallerHelper.dll; do
  expect "rebuilt in another folder: $(basename "$(dirname "$file")")/$(basename "$file") is byte-identical" \
    cmp "build/package/$file" "$second/build/package/$file"
done
# names_build_folder FILE: true when FILE names either build folder, in bytes or UTF-16.
# grep reads all its input (no -q): under pipefail, `strings | grep -q` fails with
# strings' SIGPIPE as soon as grep stops at a first match, and a leak would pass.
names_build_folder() {
  strings -a -e s "$1" | grep -F -e "$second" -e "$root" >/dev/null && return 0
  strings -a -e l "$1" | grep -F -e "$second" -e "$root" >/dev/null
}
# The check finds a leak when there is one: copies of the program with a folder's name
# written a tenth of the way in (early, where `grep -q` would stop), in bytes and UTF-16.
plant_name() {  # plant_name FILE COPY NAME ENCODING
  python3 - "$@" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
name = (sys.argv[3] + "\0").encode(sys.argv[4])
at = len(data) // 10
data[at:at + len(name)] = name
open(sys.argv[2], "wb").write(data)
PY
}
plant_name "$second/build/package/bin/Quillory.exe" "$scratch/leak-bytes.exe" "$second/app/main.cpp" ascii
plant_name "$second/build/package/bin/Quillory.exe" "$scratch/leak-utf16.exe" "$root/app/main.cpp" utf-16-le
expect "leak check finds a build folder's name in a program" names_build_folder "$scratch/leak-bytes.exe"
expect "leak check finds a build folder's name in UTF-16" names_build_folder "$scratch/leak-utf16.exe"
leaks=""
for file in "$second"/build/package/bin/Quillory.exe "$second"/build/package/zip/Plugins/*/*.dll \
            "$second"/build/package/installer-plugins/*/*.dll "$second"/dist/*.exe; do
  names_build_folder "$file" && leaks+="$file "
done
[ -z "$leaks" ] && pass "no build folder named in a shipped file" || fail "no build folder named in a shipped file" "$leaks"

# --- Signed with a throwaway certificate authority.
started=$SECONDS
ca=$scratch/ca
mkdir -p "$ca"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca/ca.key" -out "$ca/ca.pem" -days 2 -subj "/CN=Quillory test CA" \
  -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign >/dev/null 2>&1
# The signer's key is encrypted, as a real one should be, so the password file is used.
printf 'test signer password\n' >"$ca/sign.pass"
openssl req -newkey rsa:2048 -passout "file:$ca/sign.pass" -keyout "$ca/sign.key" -out "$ca/sign.csr" \
  -subj "/CN=Quillory test signer" >/dev/null 2>&1
printf 'basicConstraints=CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$ca/ext"
openssl x509 -req -in "$ca/sign.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca.key" -CAcreateserial -days 2 -extfile "$ca/ext" \
  -out "$ca/sign.pem" >/dev/null 2>&1
if ! log=$(cd "$second" && bash scripts/package.sh --cert "$ca/sign.pem" --key "$ca/sign.key" --key-password-file "$ca/sign.pass" 2>&1); then
  fail "signed release" "$(tail -3 <<<"$log" | tr '\n' ' ')"
  exit 1
fi
signed=$second
verify() {
  local out
  out=$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$1" 2>&1)
  grep -q '^Signature verification: ok' <<<"$out" && grep -q '^Message digest algorithm *: SHA256' <<<"$out"
}
# The check itself must fail on a changed file: one byte of a signed copy flipped.
python3 - "$signed/build/package/bin/Quillory.exe" "$scratch/tampered.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[0x400] ^= 1
open(sys.argv[2], "wb").write(data)
PY
fails_verification() { ! verify "$1"; }
expect "signed: a copy with one byte changed fails verification" fails_verification "$scratch/tampered.exe"
expect "signed: the installer verifies against the CA" verify "$signed/dist/$installer"
expect "signed: Quillory.exe verifies against the CA" verify "$signed/build/package/bin/Quillory.exe"
for dll in "$signed"/build/package/zip/Plugins/*/Corvanta_NSIS_Plugin.dll; do
  expect "signed: Plugins/$(basename "$(dirname "$dll")") DLL verifies against the CA" verify "$dll"
done
expect "signed: the installer helper DLL verifies against the CA" \
  verify "$signed/build/package/installer-plugins/x86-ansi/QuilloryInstallerHelper.dll"
rm -rf "$scratch/signed-zip"
unzip -q "$signed/dist/$zip_name" -d "$scratch/signed-zip"
expect "signed: the zip carries the signed DLLs" cmp -s "$scratch/signed-zip/Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll" \
  "$signed/build/package/zip/Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll"
expect "signed: SHA256SUMS match" bash -c "cd '$signed/dist' && sha256sum --quiet -c SHA256SUMS"
# Only the signature differs: the Authenticode digest that the signature vouches for
# ("Current message digest") is the digest of the unsigned reproducible build. The digest
# is SHA-256 over the file but for the PE checksum, the certificate table's directory
# entry and the table itself, padded with zeros to a multiple of 8 bytes ("Windows
# Authenticode Portable Executable Signature Format").
same_authenticode_digest() {  # same_authenticode_digest SIGNED UNSIGNED
  local embedded computed
  embedded=$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$1" 2>/dev/null |
    sed -n 's/^Current message digest *: *\([0-9A-F]\+\).*/\1/p' | head -n 1)
  computed=$(python3 - "$2" <<'PY'
import hashlib, struct, sys
data = open(sys.argv[1], "rb").read()
optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
checksum = optional + 64
pe32 = struct.unpack_from("<H", data, optional)[0] == 0x10B
security = optional + (96 if pe32 else 112) + 4 * 8
table, size = struct.unpack_from("<II", data, security)
end = table if size else len(data)
digest = hashlib.sha256(data[:checksum] + data[checksum + 4:security] + data[security + 8:end] + bytes(-end % 8))
print(digest.hexdigest().upper())
PY
)
  [ -n "$embedded" ] && [ "$embedded" = "$computed" ]
}
for file in bin/Quillory.exe zip/Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll zip/Plugins/x86-unicode/Corvanta_NSIS_Plugin.dll \
            zip/Plugins/amd64-unicode/Corvanta_NSIS_Plugin.dll installer-plugins/x86-ansi/QuilloryInstallerHelper.dll; do
  expect "signed $(basename "$(dirname "$file")")/$(basename "$file") signs the unsigned build's Authenticode digest" \
    same_authenticode_digest "$signed/build/package/$file" "build/package/$file"
done
# The uninstaller that an installed installer writes, from an amd64-unicode installer made
# by the same script and signing step. The signed one updates the unsigned installation in
# its folder, since the installer refuses a second folder.
x64_exe=$root/build/windows-x64/bin/Quillory.exe
x64_plugins=$root/build/windows-x64/Plugins/amd64-unicode
makensis -V1 -DARCH=amd64-unicode "-DPLUGIN_DIR=$x64_plugins" "-DQUILLORY_EXE=$x64_exe" "-DVERSION=$version" \
  "-DOUT_FILE=$scratch/unsigned-amd64.exe" installer/quillory.nsi
QUILLORY_SIGN_CERT=$ca/sign.pem QUILLORY_SIGN_KEY=$ca/sign.key QUILLORY_SIGN_KEY_PASSWORD_FILE=$ca/sign.pass \
  makensis -V1 -DARCH=amd64-unicode "-DPLUGIN_DIR=$x64_plugins" "-DQUILLORY_EXE=$x64_exe" "-DVERSION=$version" \
  "-DOUT_FILE=$scratch/signed-amd64.exe" "-DSIGN_COMMAND=bash '$root/scripts/sign_file.sh'" installer/quillory.nsi
(
  source tests/plugin/scripts/e2e_lib.sh
  e2e_start "$scratch/uninstaller-run"
  wine_run "$scratch/unsigned-amd64.exe" /S '/D=C:\Quillory'
  echo "unsigned install: exit $?" >&2
  cp "$(c_path Quillory/Uninstall.exe)" "$scratch/uninstall-unsigned.exe"
  wine_run "$scratch/signed-amd64.exe" /S
  echo "signed update: exit $?" >&2
  cp "$(c_path Quillory/Uninstall.exe)" "$scratch/uninstall-signed.exe"
) >/dev/null 2>"$scratch/uninstaller-run.log"
for run in "unsigned install" "signed update"; do
  expect "$run exits 0 ($(grep -s "^$run:" "$scratch/uninstaller-run.log"))" \
    grep -qx "$run: exit 0" "$scratch/uninstaller-run.log"
done
expect "signed: the uninstaller written by the installed installer verifies against the CA" \
  verify "$scratch/uninstall-signed.exe"
expect "signed uninstaller signs the unsigned one's Authenticode digest" \
  same_authenticode_digest "$scratch/uninstall-signed.exe" "$scratch/uninstall-unsigned.exe"
# makensis with a signing command: the same command with one that succeeds must make the
# installer, so that the refusal below is the signing command's and not another fault's.
make_with_sign_command() {  # make_with_sign_command COMMAND OUT_FILE LOG
  makensis -V2 -DARCH=amd64-unicode "-DPLUGIN_DIR=$x64_plugins" "-DQUILLORY_EXE=$x64_exe" "-DVERSION=$version" \
    "-DOUT_FILE=$2" "-DSIGN_COMMAND=$1" installer/quillory.nsi >"$3" 2>&1
}
made_with_sign_command_true() {
  make_with_sign_command true "$scratch/signed-by-true.exe" "$scratch/sign-true.log" && test -s "$scratch/signed-by-true.exe"
}
expect "a signing command that succeeds lets makensis make the installer" made_with_sign_command_true
refused_by_sign_command() {
  ! make_with_sign_command false "$scratch/never.exe" "$scratch/sign-false.log" && test ! -e "$scratch/never.exe" &&
    grep -q '^UninstFinalize command returned [1-9]' "$scratch/sign-false.log"
}
expect "a signing command that fails stops makensis at the uninstaller's signing" refused_by_sign_command
echo "release: the signing check took $((SECONDS - started)) s"
exit $((failures > 0))
