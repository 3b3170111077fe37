#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, Windows under Wine,
# static checks of the shipped 32-bit binaries and, where the machine runs 32-bit code,
# the 32-bit runs. Ends with "N passed, M failed, K skipped".
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/wine_session.sh

passed=0
failed=0
skipped=0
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
    # Only the list under "FAILED": skipped tests are listed the same way above it.
    ((bad == 0)) || failed_names+=("ctest $preset: $(sed -n '/tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' |
      sed -E 's/^\s+[0-9]+ - //' | tr '\n' ';')")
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

# The Windows tests whose texts meet the ANSI code page, and the plug-in's Wine tests,
# run a second time under a Japanese locale, in one fresh prefix: Wine then takes code
# page 932, where double-byte characters may carry the backslash's byte as trail byte.
# Wine maps file names through glibc's locale, so the locale is compiled into the build
# folder (LOCPATH) rather than relied on; LC_ALL as well as LANG names it. Tests that need
# 932 check that they got it (QUILLORY_EXPECT_ACP). Other suites join by adding to this
# regex.
double_byte_suites='AnsiText|CleanId|IsValidEmail|LogLine|LogMessage|LogTimeStamp|LogWriterTest|LogRotation'
double_byte_suites+='|LogDoubleByte|SettingsStoreTest|CredentialStoreTest|ForegroundTitle|AddressDescriptions'
double_byte_suites+='|AddressPreCheck|AddressRead|AddressStep|AddressTextWin|ComAdapterTest|TrayIconTest|BuildIcon'
double_byte_suites+='|MediaStatus|PageStatus|ShowStatus|SignInCut'
double_byte_tests="^(($double_byte_suites)\\.|e2e\\.options_dialog$)"
run_japanese_locale_tests() {
  local locales="$root/build/windows-x64/locale" saved_lang=${LANG-} saved_lc_all=${LC_ALL-} had_lc_all=${LC_ALL+set}
  mkdir -p "$locales"
  if [ ! -d "$locales/ja_JP.UTF-8" ] && ! localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"; then
    count "ja_JP.UTF-8 locale" 1
    return
  fi
  export LOCPATH=$locales LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QUILLORY_EXPECT_ACP=932
  trap wine_session_stop EXIT
  if wine_session_start test "$root/build/windows-x64/wineprefix-ja"; then
    run_ctest windows-x64 -R "$double_byte_tests"
    run_ctest windows-x64 -L plugin -E '^(vista|win7|win10)\.|^plugin_prefix_'
  else
    count "Wine session for code page 932" 1
  fi
  wine_session_stop
  trap - EXIT
  unset LOCPATH QUILLORY_EXPECT_ACP LC_ALL
  export LANG=$saved_lang
  [ -n "$had_lc_all" ] && export LC_ALL=$saved_lc_all
  return 0
}
if is_built windows-x64; then
  note "tests windows-x64 and plug-in tests under Wine, Japanese locale (code page 932)"
  run_japanese_locale_tests
fi

if is_built windows-x86; then
  note "static checks of the 32-bit deliverables"
  run_checks python3 scripts/check_pe.py build/windows-x86/bin/Quillory.exe --label Quillory.exe \
    --machine i386 --subsystem gui --manifest --system-imports-only --resource 5:100 --resource 16:1 \
    --resource 4:180 --resource 4:184 $(for id in $(seq 110 127); do printf -- '--resource 14:%d ' "$id"; done)
  if [ -x tests/plugin/static_checks.sh ]; then
    run_checks tests/plugin/static_checks.sh build/windows-x86
  fi
  if is_built windows-x64 && [ -x tests/plugin/release_checks.sh ]; then
    run_checks tests/plugin/release_checks.sh
  fi
fi

# The 32-bit runs: the i686 Windows tests and end-to-end runs, the plug-in's x86-ansi and
# x86-unicode flavours, and the shipped x86-ansi installer, all under the 32-bit Wine
# loader in a WoW64 prefix. They run wherever the machine runs 32-bit code: they find
# faults the 64-bit runs cannot (a 32-bit time_t was one). Whether a machine's kernel
# executes 32-bit code differs from machine to machine, so a tiny i686 program is tried
# first; where it cannot run, one SKIPPED line says why and the runs count as skipped.
x86_runs=("i686 Windows tests" "plug-in x86 flavours" "x86-ansi installer")
skip_x86_runs() {
  local names
  names=$(printf ', %s' "${x86_runs[@]}")
  echo "SKIPPED 32-bit runs (${names:2}): $1"
  skipped=$((skipped + ${#x86_runs[@]}))
}
# Succeeds when the i686 probe runs in the current Wine session; otherwise prints why not.
probe_32bit() {
  local dir=$root/build/probe-i686 out
  mkdir -p "$dir"
  printf '#include <stdio.h>\nint main(void) { puts("i686 code runs"); return 0; }\n' >"$dir/probe.c"
  i686-w64-mingw32-gcc -o "$dir/probe.exe" "$dir/probe.c" || { echo "the i686 probe did not compile"; return 1; }
  out=$(/usr/lib/wine/wine "$dir/probe.exe" 2>"$dir/errors")
  grep -q 'i686 code runs' <<<"$out" && return 0
  echo "this machine does not run 32-bit code (the i686 probe under /usr/lib/wine/wine: $(tail -n 1 "$dir/errors"))"
  return 1
}
run_x86() {
  local start=$SECONDS why
  note "32-bit runs under the 32-bit Wine loader"
  if ! is_built windows-x86; then
    skip_x86_runs "the windows-x86 build failed"
    return
  fi
  if [ ! -x /usr/lib/wine/wine ]; then
    skip_x86_runs "no 32-bit Wine loader /usr/lib/wine/wine (scripts/setup.sh installs wine32:i386)"
    return
  fi
  # A loader the kernel refuses fails at once, before any prefix is made.
  if ! why=$(/usr/lib/wine/wine --version 2>&1); then
    skip_x86_runs "this machine does not run 32-bit code (/usr/lib/wine/wine: ${why##*: })"
    return
  fi
  trap wine_session_stop EXIT
  wine_session_start test "$root/build/windows-x86/wineprefix-test"
  if ! why=$(probe_32bit); then
    wine_session_stop
    trap - EXIT
    skip_x86_runs "$why"
    return
  fi
  run_ctest windows-x86 -LE plugin
  run_ctest windows-x86 -L plugin
  wine_session_stop
  trap - EXIT
  run_checks bash tests/e2e/x86_installer_run.sh "$(ls build/windows-x86/installer/Quillory-*-setup.exe | head -n 1)" \
    build/windows-x86/bin/Quillory.exe build/windows-x86/tests/installer_helper/run_command_line.exe build/x86-installer-run \
    build/windows-x64/tests/installer_helper/run_command_line.exe
  echo "32-bit runs took $((SECONDS - start)) s"
}
run_x86

if [ -x scripts/fuzz.sh ]; then
  note "fuzzing"
  run_checks bash scripts/fuzz.sh
fi

if ((failed > 0)); then
  printf '\nFailed:\n'
  printf '  %s\n' "${failed_names[@]}"
fi
echo
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
