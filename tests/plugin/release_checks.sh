#!/usr/bin/env bash
# The release folder as `bash scripts/package.sh` makes it from the two Windows builds.
# Prints "PASS <check>" or "FAIL <check>: reason" per check; exits non-zero on a failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
failures=0
pass() { echo "PASS release: $1"; }
fail() { echo "FAIL release: $1: $2"; failures=$((failures + 1)); }

if ! log=$(bash scripts/package.sh 2>&1); then
  fail "package.sh" "$(tail -3 <<<"$log" | tr '\n' ' ')"
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x86/CMakeCache.txt)
zip="dist/Corvanta_NSIS_Plugin-$version.zip"
expected="Corvanta_NSIS_Plugin-$version.zip Quillory-$version-setup.exe SHA256SUMS"
actual=$(ls dist | tr '\n' ' ' | sed 's/ $//')
[ "$actual" = "$expected" ] && pass "dist holds $expected" || fail "dist holds $expected" "$actual"
cmp -s "dist/Quillory-$version-setup.exe" "build/windows-x86/installer/Quillory-$version-setup.exe" &&
  pass "installer is the build's x86-ansi installer" || fail "installer is the build's x86-ansi installer" "differs"
(cd dist && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS match" || fail "SHA256SUMS match" "mismatch"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
for flavour in x86-ansi x86-unicode amd64-unicode; do
  build=build/windows-x86
  [ "$flavour" = amd64-unicode ] && build=build/windows-x64
  cmp -s "$unpacked/Plugins/$flavour/Corvanta_NSIS_Plugin.dll" "$build/Plugins/$flavour/Corvanta_NSIS_Plugin.dll" &&
    pass "zip holds Plugins/$flavour/Corvanta_NSIS_Plugin.dll" ||
    fail "zip holds Plugins/$flavour/Corvanta_NSIS_Plugin.dll" "missing or different"
done
example="$unpacked/Examples/Corvanta_NSIS_Plugin/example.nsi"
missing=""
for export in Uninstall_Zephrane Uninstall_Lumivex Uninstall_Quillory Uninstall_Dravelle Uninstall_Orbrath \
              Update_File_Locations_Zephrane Upload_Info; do
  grep -q "Corvanta_NSIS_Plugin::$export" "$example" 2>/dev/null || missing+="$export "
done
[ -z "$missing" ] && pass "example script calls every export" || fail "example script calls every export" "$missing"
exit $((failures > 0))
