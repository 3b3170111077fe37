#!/usr/bin/env bash
# Starts the native reference service on a free port with the demo data and its test
# controls, runs the Windows client tests under Wine against it, and stops the service
# however the run ends. Usage: reference_service_win_test.sh TEST_EXE REFERENCE_SERVICE [gtest options]
set -u
test_exe=$1
service=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ ! -x "$service" ]; then
  echo "reference service not built: $service" >&2
  echo "build it with: cmake --build --preset native --target quillory-reference-service" >&2
  exit 1
fi

work=$(mktemp -d)
service_pid=
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null
    wait "$service_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$service" --port 0 --db "$work/data.sqlite3" --seed "$root/reference_service/seed/demo.json" --test-controls \
  >"$work/out" 2>"$work/err" &
service_pid=$!
port=
for ((i = 0; i < 100; i++)); do
  port=$(sed -n 's/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$work/out")
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the reference service did not start:" >&2
  cat "$work/err" >&2
  exit 1
fi

export QUILLORY_TEST_SERVICE_URL="http://127.0.0.1:$port"
"$root/cmake/wine-run.sh" "$test_exe" "$@"
status=$?
if ! kill -0 "$service_pid" 2>/dev/null; then
  echo "the reference service ended during the run:" >&2
  cat "$work/err" >&2
  status=1
fi
exit "$status"
