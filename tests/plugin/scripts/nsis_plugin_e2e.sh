#!/usr/bin/env bash
# Real NSIS: the example installer and uninstaller that ship with the plug-in, which
# call every export, built for one flavour (amd64-unicode unless named) and run silently
# under Wine; the results are read back from disk and from the loopback report server.
#   nsis_plugin_e2e.sh <folder of the plug-in> <work folder> [x86-ansi|x86-unicode|amd64-unicode
#                      [<unpacked plug-in zip>]]
# With an unpacked zip, its own example, include and DLL are used, as an installer author
# would use them; otherwise the sources' example and include with the build's DLL.
set -uo pipefail
plugin_dir=$1
flavour=${3:-amd64-unicode}
unpacked=${4:-}
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$2"
# The 32-bit stubs run under the 32-bit loader, in the same WoW64 prefix.
case $flavour in x86-*) WINE=/usr/lib/wine/wine ;; esac

# An older Zephrane installation and data of the other products.
old="$(c_path "Zeph Old")"
mkdir -p "$old/Data" "$old/Logs/CSV"
printf 'Port 81\r\nLogFolder C:\\Zeph*Old\\Logs\r\n' >"$old/config.dat"
echo stats >"$old/Data/stats.dat"
echo csv >"$old/Logs/CSV/day.csv"
for folder in "$roaming/Lumivex/Scores" "$roaming/Dravelle/Images" "$roaming/Orbrath/Data" "$local_appdata/Quillory"; do
  mkdir -p "$folder"
  echo data >"$folder/file.dat"
done

# The example script that ships with the plug-in, built for the flavour under test.
if [ -n "$unpacked" ]; then
  plugins="$unpacked/Plugins" include="$unpacked/Include" example="$unpacked/Examples/Corvanta_NSIS_Plugin/example.nsi"
else
  plugins="$plugin_dir/.." include="$here/../../../plugin" example="$here/../../../plugin/example.nsi"
fi
makensis -V1 "-DTARGET=$flavour" "-DPLUGIN_DIR=$plugins" "-DINCLUDE_DIR=$include" "-DOUT_FILE=$work/setup.exe" \
  '-DOLD_ZEPHRANE_FOLDER=C:\Zeph Old' "$example" || { echo "FAIL makensis"; exit 1; }

wine_run "$work/setup.exe" /S '/D=C:\plugin-e2e'
n="$roaming/Zephrane"
check "relocation moved config.dat" test -f "$n/config.dat"
check "relocation rewrote LogFolder" grep -q $'^LogFolder\tC:\\\\users\\\\.*\\\\AppData\\\\Roaming\\\\Zephrane\\\\Logs\r$' "$n/config.dat"
check "relocation moved Data files" test "$(cat "$n/Data/stats.dat" 2>/dev/null)" = stats
check "relocation moved Logs/CSV" test -f "$n/Logs/CSV/day.csv"
check "relocation log written" grep -q 'Moved \[C:/Zeph Old/Data\]\[stats.dat\] to \[' "$n/Data/v2.65 update log.dat"
check "install report sent" grep -Eq '^/accessInfo.php\?access=app_info&action=install&program=Corvanta%20Plugin%20Example&version=1.0&major=[0-9]+&minor=[0-9]+&os=[A-Za-z_0-9]+&os_timestamp=[0-9]+$' "$work/requests"

wine_run 'C:\plugin-e2e\uninstall.exe' /S '_?=C:\plugin-e2e'
for product in Zephrane Lumivex Dravelle Orbrath; do
  check "uninstall removed $product data" test ! -e "$roaming/$product"
done
check "uninstall removed Quillory data" test ! -e "$local_appdata/Quillory"
check "uninstall report sent" grep -Eq '^/accessInfo.php\?access=app_info&action=uninstall&program=Corvanta%20Plugin%20Example&version=1.0&' "$work/requests"
e2e_finish
