#!/usr/bin/env bash
# Static checks of the shipped 32-bit plug-in and installer, which cannot run here.
#   static_checks.sh <build/windows-x86 folder>
# Prints "PASS <check>" or "FAIL <check>: reason" per check; exits non-zero on a failure.
set -uo pipefail
build=$(cd "${1:?usage: $0 <build/windows-x86 folder>}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
objdump=i686-w64-mingw32-objdump
failures=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }

# "PE32 0x14c DLL": optional-header magic, machine and the DLL flag from the file itself.
pe_kind() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
if data[pe:pe + 4] != b"PE\0\0":
    print("not a PE file"); sys.exit()
machine, characteristics = struct.unpack_from("<H", data, pe + 4)[0], struct.unpack_from("<H", data, pe + 22)[0]
magic = struct.unpack_from("<H", data, pe + 24)[0]
kind = {0x10B: "PE32", 0x20B: "PE32+"}.get(magic, hex(magic))
print(f"{kind} {machine:#x}" + (" DLL" if characteristics & 0x2000 else " EXE"))
PY
}

exports=(Uninstall_Zephrane Uninstall_Lumivex Uninstall_Quillory Uninstall_Dravelle Uninstall_Orbrath
         Update_File_Locations_Zephrane Upload_Info)

# Machine 0x14c (i386) and a DLL; the names of the export table, exactly.
check_dll() {
  local flavour=$1 dll="$build/Plugins/$1/Corvanta_NSIS_Plugin.dll"
  if [ ! -f "$dll" ]; then fail "plugin $flavour built" "$dll missing"; return; fi
  local kind
  kind=$(pe_kind "$dll")
  if [ "$kind" = "PE32 0x14c DLL" ]; then
    pass "plugin $flavour is a PE32 i386 DLL (machine 0x14c)"
  else
    fail "plugin $flavour is a PE32 i386 DLL (machine 0x14c)" "$kind"
  fi
  local names
  names=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[ *[0-9]+\]/ {print $NF}' | sort)
  local expected
  expected=$(printf '%s\n' "${exports[@]}" | sort)
  if [ "$names" = "$expected" ]; then
    pass "plugin $flavour exports the seven undecorated names"
  else
    fail "plugin $flavour exports the seven undecorated names" "found: $(tr '\n' ' ' <<<"$names")"
  fi
  # Static runtime: nothing but system DLLs is needed beside the plug-in.
  local foreign
  foreign=$($objdump -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' |
            grep -vE '^(kernel32|advapi32|shell32|wininet|msvcrt|user32)\.dll$' | tr '\n' ' ')
  if [ -z "$foreign" ]; then pass "plugin $flavour needs only system DLLs"; else fail "plugin $flavour needs only system DLLs" "$foreign"; fi
}
check_dll x86-ansi
check_dll x86-unicode

# The installer helper that the shipped installer carries: an i386 DLL with its exports.
helper="$build/Plugins/x86-ansi/QuilloryInstallerHelper.dll"
if [ ! -f "$helper" ]; then
  fail "installer helper x86-ansi built" "$helper missing"
else
  kind=$(pe_kind "$helper")
  [ "$kind" = "PE32 0x14c DLL" ] && pass "installer helper x86-ansi is a PE32 i386 DLL" ||
    fail "installer helper x86-ansi is a PE32 i386 DLL" "$kind"
  names=$($objdump -p "$helper" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[ *[0-9]+\]/ {print $NF}' | sort | tr '\n' ' ')
  expected_names="EndQuillory FilesPendingAtRestart IsPlainFolder NormalisePath RemoveFile ReplaceBothWithNew "
  expected_names+="ReplaceWithNew RunElevated UserProgramFiles WaitForProcess "
  [ "$names" = "$expected_names" ] && pass "installer helper exports its ten undecorated names" ||
    fail "installer helper exports its ten undecorated names" "found: $names"
  # Every export the script calls is one the helper has.
  called=$(grep -o 'QuilloryInstallerHelper::[A-Za-z]*' "$source_dir/installer/quillory.nsi" | sed 's/.*:://' | sort -u | tr '\n' ' ')
  missing=""
  for name in $called; do [[ " $names" == *" $name "* ]] || missing+="$name "; done
  [ -z "$missing" ] && pass "the installer calls only exports the helper has" ||
    fail "the installer calls only exports the helper has" "$missing"
  foreign=$($objdump -p "$helper" | awk '/DLL Name:/ {print tolower($3)}' |
            grep -vE '^(kernel32|advapi32|user32|shell32|ole32|wtsapi32|msvcrt)\.dll$' | tr '\n' ' ')
  [ -z "$foreign" ] && pass "installer helper needs only system DLLs" || fail "installer helper needs only system DLLs" "$foreign"
fi

# The example script for installer authors builds against both 32-bit flavours.
example_out=$(mktemp -d)
for flavour in x86-ansi x86-unicode; do
  if log=$(makensis -V2 -DTARGET=$flavour "-DPLUGIN_DIR=$build/Plugins" "-DOUT_FILE=$example_out/example-$flavour.exe" \
             "-DINCLUDE_DIR=$source_dir/plugin" "$source_dir/plugin/example.nsi" 2>&1); then
    pass "example script builds for $flavour"
  else
    fail "example script builds for $flavour" "$(tail -3 <<<"$log" | tr '\n' ' ')"
  fi
done
rm -rf "$example_out"

# The shipped installer, as the build's `installer` target made it: x86-ansi, with the
# i686 program and plug-in, all three carrying the project version.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer="$build/installer/Quillory-$version-setup.exe"
if [ -z "$version" ] || [ ! -f "$installer" ]; then
  fail "x86-ansi installer built" "no $installer"
else
  pass "x86-ansi installer built as Quillory-$version-setup.exe"
  if [ "$(pe_kind "$installer")" = "PE32 0x14c EXE" ]; then
    pass "x86-ansi installer is PE32"
  else
    fail "x86-ansi installer is PE32" "$(pe_kind "$installer")"
  fi
  if ! python3 "$source_dir/scripts/check_version.py" --expected "$version" --program "$build/bin/Quillory.exe" \
       --installer "$installer"; then
    failures=$((failures + 1))
  fi
fi

exit $((failures > 0))
