# A Wine prefix and X display for one script run, torn down by wine_session_stop. Sourced.
#   wine_session_start test PREFIX   a fresh prefix (removed at the end) on our own Xvfb
#   wine_session_start run PREFIX    a kept prefix, on the user's display if there is one
# Both export DISPLAY, WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES.

wine_loader=/usr/lib/wine/wine64
wineserver_bin=/usr/lib/wine/wineserver
xvfb_pid=""
wine_session_prefix=""
wine_session_mode=""

start_xvfb() {
  local n i
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for i in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      sleep 0.1
    done
    return 1
  done
  return 1
}

wine_session_start() {
  wine_session_mode=$1
  wine_session_prefix=$2
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=$wine_session_prefix
  [ "$wine_session_mode" = test ] && rm -rf "$wine_session_prefix"
  # Output files of test runs that ctest killed on a time-out (cmake/wine-test-run.sh).
  rm -rf "$wine_session_prefix.test-output"
  mkdir -p "$wine_session_prefix"
  if [ "$wine_session_mode" = test ] || [ -z "${DISPLAY:-}" ]; then
    start_xvfb || { echo "could not start Xvfb" >&2; return 1; }
  fi
  "$wine_loader" wineboot -i >/dev/null 2>&1
}

wine_session_stop() {
  if [ -n "$wine_session_prefix" ]; then
    WINEPREFIX=$wine_session_prefix "$wineserver_bin" -k >/dev/null 2>&1
    WINEPREFIX=$wine_session_prefix "$wineserver_bin" -w >/dev/null 2>&1
    [ "$wine_session_mode" = test ] && rm -rf "$wine_session_prefix" "$wine_session_prefix.test-output"
    wine_session_prefix=""
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
