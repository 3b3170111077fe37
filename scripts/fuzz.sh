#!/usr/bin/env bash
# Builds the fuzz targets with clang (the program's readers of service answers and the
# reference service's readers of queries, Base64, seeds and site rules) and runs each
# for about 20 seconds from its seed inputs. Prints "PASS fuzz_<name>" or "FAIL fuzz_<name>" per target;
# exits non-zero on any crash, sanitizer report or uncaught exception.
#   scripts/fuzz.sh [seconds]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-20}
targets=(get_item parse_site_information get_supported_sites get_media_metadata
         service_query service_base64 service_seed service_rules)

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; echo "FAIL configure"; exit 1; }
cmake --build "$build" >"$build.build.log" 2>&1 || { tail -n 40 "$build.build.log"; echo "FAIL build"; exit 1; }

status=0
for name in "${targets[@]}"; do
  target=fuzz_$name
  corpus=$build/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp "$root/fuzz/seeds/$name"/* "$corpus"/
  log=$build/$target.log
  # The seed folder stays untouched: new inputs go to the working corpus under build/.
  if (cd "$build" && "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus") >"$log" 2>&1 && ! grep -qE 'ERROR: |runtime error:' "$log"; then
    echo "PASS $target"
  else
    echo "FAIL $target (see $log)"
    grep -E 'ERROR: |runtime error:|check failed|terminate' "$log" | head -n 5
    status=1
  fi
done
exit $status
