# Sourced by the installer tests. The processes of the current WINEPREFIX that an uninstall
# starts (cmd, an uninstaller or its copy), as "pid command line" lines; Wine's own
# services are not among them.
uninstall_processes() {
  local pid
  for pid in $(pgrep -f -i 'uninstall|cmd\.exe'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
}
