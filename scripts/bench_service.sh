#!/usr/bin/env bash
# The reference service under load: eight concurrent clients on 127.0.0.1 sending
# sign-in, page identification, item insertion and metadata writes, against the service
# against its HTTP layer with a bare handler, and against the HTTP library itself with a
# bare handler (the floor), in one run, from an optimised build. Prints
# requests per second and median / 99th-percentile latency; not part of the tests.
#   bash scripts/bench_service.sh [--rounds N]
# --rounds: rounds of the four requests per client (50).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rounds=50
while (($#)); do
  case $1 in
    --rounds) rounds=$2 ;;
    *) echo "usage: bash scripts/bench_service.sh [--rounds N]" >&2; exit 2 ;;
  esac
  shift 2
done

echo "bench: building" >&2
{ cmake --preset native-release && cmake --build --preset native-release --target quillory-service-bench; } >/dev/null ||
  { echo "bench: build failed" >&2; exit 1; }
exec "$root/build/native-release/reference_service/quillory-service-bench" "$root/reference_service/seed/demo.json" "$rounds"
