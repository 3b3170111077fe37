#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, Windows under Wine,
# static checks of the shipped 32-bit binaries. Ends with "N passed, M failed".
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine_session.sh

passed=0
failed=0
failed_names=()

note() { printf '\n=== %s\n' "$*"; }
count() {  # count NAME STATUS
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); failed_names+=("$1"); fi
}

# Adds the results of one ctest run, or one failure when ctest itself could not run.
run_ctest() {
  local preset=$1
  shift
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j2 "$@" 2>&1 | tee "$log"
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    ((bad == 0)) || failed_names+=("ctest $preset: $(grep -E '^\s+[0-9]+ - ' "$log" | sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';')")
  elif grep -q 'No tests were found' "$log"; then
    :
  else
    count "ctest $preset" 1
  fi
  rm -f "$log"
}

# Adds the PASS/FAIL lines of a checking script.
run_checks() {
  local log status
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  local ok bad
  ok=$(grep -c '^PASS ' "$log")
  bad=$(grep -c '^FAIL ' "$log")
  passed=$((passed + ok))
  failed=$((failed + bad))
  while read -r line; do failed_names+=("$line"); done < <(grep '^FAIL ' "$log")
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then count "$*" 1; fi
  rm -f "$log"
}

note "setup"
bash scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }

note "layers"
run_checks python3 scripts/check_layers.py "$root"

presets=(native native-sanitize native-tsan windows-x64 windows-x86)
built=()
for preset in "${presets[@]}"; do
  note "build $preset"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
    built+=("$preset")
    count "build $preset" 0
  else
    count "build $preset" 1
  fi
done
is_built() { [[ " ${built[*]} " == *" $1 "* ]]; }

for preset in native native-sanitize native-tsan; do
  is_built "$preset" || continue
  note "tests $preset"
  run_ctest "$preset"
done

if is_built windows-x64; then
  note "tests windows-x64 under Wine"
  trap wine_session_stop EXIT
  wine_session_start test "$root/build/windows-x64/wineprefix-test"
  run_ctest windows-x64
  wine_session_stop
  trap - EXIT
fi

# The Windows tests whose texts meet the ANSI code page run a second time under a
# Japanese locale, in a fresh prefix: Wine then takes code page 932, where double-byte
# characters may carry the backslash's byte as trail byte. Without the glibc locale
# installed, Wine here takes it from LC_ALL only, not from LANG. Tests that need 932
# check that they got it (QUILLORY_EXPECT_ACP). Other suites join by adding to this regex.
double_byte_suites='AnsiTextTest|CleanId|IsValidEmail|LogLine|LogMessage|LogTimeStamp|LogWriterTest|LogRotation'
double_byte_suites+='|LogDoubleByte|SettingsStoreTest|CredentialStoreTest|ForegroundTitle|AddressDescriptions'
double_byte_suites+='|AddressPreCheck|AddressRead|AddressStep|AddressTextWin|ComAdapterTest|TrayIconTest|BuildIcon'
double_byte_suites+='|MediaStatus|PageStatus|ShowStatus'
double_byte_tests="^(($double_byte_suites)\\.|e2e\\.options_dialog$)"
if is_built windows-x64; then
  note "tests windows-x64 under Wine, code page 932"
  trap wine_session_stop EXIT
  if LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine_session_start test "$root/build/windows-x64/wineprefix-test-cp932"; then
    LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QUILLORY_EXPECT_ACP=932 run_ctest windows-x64 -R "$double_byte_tests"
  else
    count "Wine session for code page 932" 1
  fi
  wine_session_stop
  trap - EXIT
fi

if is_built windows-x86; then
  note "static checks of the 32-bit deliverables"
  run_checks python3 scripts/check_pe.py build/windows-x86/bin/Quillory.exe --label Quillory.exe \
    --machine i386 --subsystem gui --manifest --system-imports-only --resource 5:100 --resource 16:1 \
    --resource 4:180 --resource 4:184 $(for id in $(seq 110 127); do printf -- '--resource 14:%d ' "$id"; done)
  if [ -x tests/plugin/static_checks.sh ]; then
    run_checks tests/plugin/static_checks.sh build/windows-x86
  fi
fi

if [ -x scripts/fuzz.sh ]; then
  note "fuzzing"
  run_checks bash scripts/fuzz.sh
fi

if ((failed > 0)); then
  printf '\nFailed:\n'
  printf '  %s\n' "${failed_names[@]}"
fi
echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
