#!/usr/bin/env bash
# How light Quillory is: idle CPU, peak memory and reaction time under Wine, signed in
# against the reference service on 127.0.0.1, side by side with a floor program that has
# the same idle duty (one foreground-title read and one dialog timer tick a second) and
# imports the same system DLLs; then the reaction again over https behind a local link
# with a fixed delay (bench/delay_relay.py). Prints one table; not part of the tests.
#   bash scripts/bench.sh [--seconds N] [--repeat N] [--changes N] [--delay-ms N]
# --seconds: length of each idle measurement (60); --repeat: runs of the idle
# measurements, each with a fresh start of both programs (3); --changes: page changes
# timed for each kind of reaction (20); --delay-ms: the link's one-way delay (25).
# Raw figures are kept in build/bench/. Exits non-zero, saying which, when a part did not
# run, a page change never reached the tray, or a check of the figures failed (the CPU
# clocks against their checks, the relay's own delay, the network run through the relay).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=60
repeat=3
changes=20
delay_ms=25
while (($#)); do
  case $1 in
    --seconds) seconds=$2 ;;
    --repeat) repeat=$2 ;;
    --changes) changes=$2 ;;
    --delay-ms) delay_ms=$2 ;;
    *) echo "usage: bash scripts/bench.sh [--seconds N] [--repeat N] [--changes N] [--delay-ms N]" >&2; exit 2 ;;
  esac
  shift 2
done

bash scripts/setup.sh || exit 1
echo "bench: building" >&2
{ cmake --preset native && cmake --build --preset native --target quillory-reference-service &&
  cmake --preset windows-x64 &&
  cmake --build --preset windows-x64 --target Quillory quillory_scripted window_tool bench_floor bench_page_tool trust_root; } \
  >/dev/null || { echo "bench: build failed" >&2; exit 1; }

build=$root/build/windows-x64
QUILLORY_EXE=$build/bin/Quillory.exe
SCRIPTED_EXE=$build/tests/e2e/quillory_scripted.exe
WINDOW_TOOL=$build/tests/e2e/window_tool.exe
REFERENCE_SERVICE=$root/build/native/reference_service/quillory-reference-service
FLOOR_EXE=$build/bench/bench_floor.exe
PAGE_TOOL=$build/bench/bench_page_tool.exe
TRUST_ROOT=$build/tests/e2e/trust_root.exe

results=$root/build/bench
rm -rf "$results"
mkdir -p "$results"

# The same DLLs on both sides, or the floor is not a floor.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' '; }
if [ "$(imports "$QUILLORY_EXE")" != "$(imports "$FLOOR_EXE")" ]; then
  echo "bench: the floor program imports other DLLs than Quillory:" >&2
  echo "  Quillory: $(imports "$QUILLORY_EXE")" >&2
  echo "  floor:    $(imports "$FLOOR_EXE")" >&2
  exit 1
fi
imports "$QUILLORY_EXE" >"$results/imports.txt"

source scripts/wine_session.sh
trap 'wine_session_stop' EXIT
wine_session_start test "$build/wineprefix-bench" || exit 1
# The end-to-end helpers: service start, sign-in data, status line, Exit.
source tests/e2e/wine_program.sh
trap 'stop_programs; wine_session_stop' EXIT
trap 'exit 130' INT TERM

# CPU time of a process, three ways. The table uses cpu_clock_us: the scheduler's run time
# (the counter that each thread's schedstat shows first) summed by the kernel over every
# thread of the process, those that ended included, read through the process's CPU clock
# (clock_getcpuclockid(3), which Python's time module does not wrap). Kept beside it as
# checks: user + system from /proc/PID/stat, which also counts ended threads but only in
# clock ticks, and the sum of the live threads' schedstat, which misses ended threads.
cpu_clock_us() {
  python3 -c '
import ctypes, sys, time
libc = ctypes.CDLL(None, use_errno=True)
clock = ctypes.c_int()
status = libc.clock_getcpuclockid(ctypes.c_int(int(sys.argv[1])), ctypes.byref(clock))
if status:
    sys.exit("clock_getcpuclockid: error %d" % status)
print(time.clock_gettime_ns(clock.value) // 1000)' "$1"
}
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns / 1000 }'; }
# Peak resident size in kB.
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

page_tool() { "$wine_run" "$PAGE_TOOL" "$@"; }

export SERVICE_JOURNAL=$results/service-journal.txt
start_reference_service
loopback_service_pid=$service_pid
set_service_url "$service_url" || { echo "bench: could not point the program at the service" >&2; exit 1; }
store_demo_account
echo "reference service at $service_url" >"$results/setup.txt"
echo "clock ticks per second $(getconf CLK_TCK)" >>"$results/setup.txt"

# Starts Quillory (the program in QUILLORY_EXE) and waits until it has signed in and its
# first ticks are over; sets quillory_pid.
start_signed_in() {
  rm -rf "$data_folder"
  start_program
  quillory_pid=$program_pid
  wait_output 60 '^Status: okay' status_line || { echo "bench: Quillory did not sign in" >&2; exit 1; }
  sleep 3
}

# One idle measurement of both programs with a window titled $1 (may be empty) in front.
measure_idle() {
  local title=$1 kind=$2 run=$3 holder q0 f0 q1 f1 qu0 fu0 qu1 fu1 qc0 fc0 qc1 fc1
  page_tool hold "$title" $((seconds + 8)) &
  holder=$!
  helper_pids+=("$holder")
  sleep 4  # the window comes to the front and the worker takes it up
  # The clock's readings enclose the others, so that its figure can be checked against them.
  qc0=$(cpu_clock_us "$quillory_pid") q0=$(cpu_ticks "$quillory_pid") qu0=$(cpu_us "$quillory_pid")
  fc0=$(cpu_clock_us "$floor_pid") f0=$(cpu_ticks "$floor_pid") fu0=$(cpu_us "$floor_pid")
  sleep "$seconds"
  qu1=$(cpu_us "$quillory_pid") q1=$(cpu_ticks "$quillory_pid") qc1=$(cpu_clock_us "$quillory_pid")
  fu1=$(cpu_us "$floor_pid") f1=$(cpu_ticks "$floor_pid") fc1=$(cpu_clock_us "$floor_pid")
  local reading
  for reading in "$qc0" "$fc0" "$qc1" "$fc1" "$q0" "$f0" "$q1" "$f1"; do
    [[ $reading =~ ^[0-9]+$ ]] || { echo "bench: no CPU reading for the programs ($kind run $run)" >&2; exit 1; }
  done
  echo "$kind $run $((q1 - q0)) $((f1 - f0)) $(peak_kb "$quillory_pid") $(peak_kb "$floor_pid")" \
    "$((qu1 - qu0)) $((fu1 - fu0)) $((qc1 - qc0)) $((fc1 - fc0))" >>"$results/idle.txt"
  wait "$holder" 2>/dev/null
}

for ((run = 1; run <= repeat; run++)); do
  echo "bench: idle run $run of $repeat" >&2
  "$wine_run" "$FLOOR_EXE" &
  floor_pid=$!
  helper_pids+=("$floor_pid")
  start_signed_in
  measure_idle "" untitled "$run"
  measure_idle "Bench page - Notepad" titled "$run"
  exit_program "$quillory_pid" || exit 1
  kill "$floor_pid"
  wait "$floor_pid" 2>/dev/null
done

echo "bench: reaction" >&2
export QUILLORY_SCRIPTED_ADDRESSES=$results/addresses.txt
export QUILLORY_TRAY_JOURNAL=$results/tray-journal.txt
printf 'Book - Browser\thttps://media.example.test/item/m-1001\n' >"$QUILLORY_SCRIPTED_ADDRESSES"
printf 'Other book - Browser\thttps://media.example.test/item/m-2002\n' >>"$QUILLORY_SCRIPTED_ADDRESSES"
QUILLORY_EXE=$SCRIPTED_EXE
start_signed_in
# Both kinds of reaction, into PREFIX-titled.txt and PREFIX-untitled.txt; SERVICE_URL "-"
# leaves the service's time to the relay's log. The untitled kind begins with the page that
# the titled kind did not end on, or its first change would show no new page.
missed=0
react_both() {
  local prefix=$1 url=$2 from titles=("Book - Browser" "Other book - Browser")
  for from in titled untitled; do
    page_tool react "$QUILLORY_TRAY_JOURNAL" "$SERVICE_JOURNAL" "$url" "$changes" "$from" "${titles[@]}" \
      >"$results/$prefix-$from.txt" ||
      { echo "bench: some page changes never reached the tray ($prefix-$from)" >&2; missed=1; }
    ((changes % 2)) && titles=("${titles[1]}" "${titles[0]}")
  done
}
react_both reaction "$service_url"
exit_program "$quillory_pid" || exit 1
# Nothing must answer the network run but the service behind the relay.
kill "$loopback_service_pid"
wait "$loopback_service_pid" 2>/dev/null

# The same reactions over https, the service behind a link that delays every chunk
# delay_ms each way. The authority is trusted in this run's prefix only.
echo "bench: network (https, ${delay_ms} ms each way)" >&2
source tests/e2e/test_authority.sh
authority=$results/authority
{ test_authority_make "$authority" && test_authority_issue "$authority" localhost localhost -1 30 &&
  test_authority_trust "$authority"; } || { echo "bench: no test authority for the network run" >&2; exit 1; }
SERVICE_JOURNAL=$results/network-service-journal.txt
start_reference_service --tls-cert "$authority/localhost.pem" --tls-key "$authority/localhost.key"
[ -n "$service_port" ] || { echo "bench: the https service did not start" >&2; exit 1; }
relay_log=$results/relay-log.txt
port_file=$results/relay-port.txt
# Before it listens the relay checks its own delay with an echo (bench/delay_relay.py).
python3 bench/delay_relay.py "$port_file" "$service_port" "$delay_ms" "$relay_log" "$results/link-check.txt" &
relay_pid=$!
helper_pids+=("$relay_pid")
for ((i = 0; i < 100; i++)); do
  [ -s "$port_file" ] && break
  kill -0 "$relay_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$port_file" ] || { echo "bench: the relay did not start (above)" >&2; exit 1; }
set_service_url "https://localhost:$(cat "$port_file")" ||
  { echo "bench: could not point the program at the relay" >&2; exit 1; }
echo "https service behind the relay at https://localhost:$(cat "$port_file"), $delay_ms ms each way" >>"$results/setup.txt"
start_signed_in
react_both network-reaction -
exit_program "$quillory_pid" || exit 1

python3 bench/bench_table.py "$results" "$seconds" "$delay_ms" || { echo "bench: no table" >&2; exit 1; }
[ "$missed" = 0 ] || { echo "bench: some page changes never reached the tray (above)" >&2; exit 1; }
