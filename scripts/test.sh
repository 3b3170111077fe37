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

# The plug-in's Wine tests once more under a Japanese locale: ANSI code page 932, whose
# double-byte characters may end in byte 0x5C. Wine maps file names through glibc's
# locale, so the locale is compiled into the build folder (LOCPATH) rather than relied on.
run_plugin_tests_japanese() {
  local locales="$root/build/windows-x64/locale" saved_lang=${LANG-}
  mkdir -p "$locales"
  if [ ! -d "$locales/ja_JP.UTF-8" ] && ! localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"; then
    count "ja_JP.UTF-8 locale" 1
    return
  fi
  export LOCPATH=$locales LANG=ja_JP.UTF-8
  trap wine_session_stop EXIT
  wine_session_start test "$root/build/windows-x64/wineprefix-ja"
  run_ctest windows-x64 -L plugin -E '^(vista|win7|win10)\.|^plugin_prefix_'
  wine_session_stop
  trap - EXIT
  unset LOCPATH
  export LANG=$saved_lang
}
if is_built windows-x64; then
  note "plug-in tests under Wine, Japanese locale"
  run_plugin_tests_japanese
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
