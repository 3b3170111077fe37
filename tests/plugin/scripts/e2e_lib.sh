# Shared by the end-to-end scripts: a Wine prefix of their own, an X server when none is
# given, the loopback report server, and a clean-up that runs on every exit.
#   e2e_start <work folder>   then use: wine_run, c_path, report_requests, check, e2e_finish

WINE=/usr/lib/wine/wine64
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failures=0
server_pid=""
xvfb_pid=""
extra_pids=()  # further helpers of a script, stopped on exit

e2e_cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  local pid
  for pid in "${extra_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "${work:-}" ] && rm -rf "$work/prefix"
  return 0
}

e2e_start() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work"
  trap e2e_cleanup EXIT
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    sleep 1
  fi
  "$WINE" wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wineserver -w

  python3 "$here/loopback_server.py" "$work/port" "$work/requests" &
  server_pid=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(cat "$work/port")
  : >"$work/requests"
  wine_run reg add 'HKCU\Software\Corvanta' /v ReportBaseUrl /t REG_SZ /d "http://127.0.0.1:$port" /f
  users_dir=$(cd "$(dirname "$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v /Public/ | head -1)")" && pwd)
  roaming="$users_dir/AppData/Roaming"
  local_appdata="$users_dir/AppData/Local"
}

wine_run() { "$WINE" "$@" >/dev/null 2>&1; }

# The Unix path of a path on the prefix's drive C ("Program Files/Quillory").
c_path() { echo "$WINEPREFIX/drive_c/$1"; }

report_requests() { cat "$work/requests"; }

check() {  # check <name> <command...>
  local name=$1
  shift
  if "$@"; then
    echo "PASS $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

e2e_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "--- report requests:"
    report_requests
    exit 1
  fi
}
