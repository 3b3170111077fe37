#!/usr/bin/env bash
# Real NSIS: an installer and uninstaller of one flavour (amd64-unicode unless named) that
# call every export of the plug-in, run silently under Wine; the results are read back
# from disk and from the loopback report server.
#   nsis_plugin_e2e.sh <folder of the plug-in> <work folder> [x86-ansi|x86-unicode|amd64-unicode]
set -uo pipefail
plugin_dir=$1
flavour=${3:-amd64-unicode}
source "$(dirname "$0")/e2e_lib.sh"
e2e_start "$2"
# The 32-bit stubs run under the 32-bit loader, in the same WoW64 prefix.
case $flavour in x86-*) WINE=/usr/lib/wine/wine ;; esac
unicode=true
[ "$flavour" = x86-ansi ] && unicode=false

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

cat >"$work/plugin_e2e.nsi" <<NSI
Unicode $unicode
Target $flavour
!addplugindir /$flavour "$plugin_dir"
SilentInstall silent
Name "Plugin end to end"
OutFile "$work/setup.exe"
RequestExecutionLevel user

Section
  Corvanta_NSIS_Plugin::Update_File_Locations_Zephrane "C:\\Zeph Old"
  Corvanta_NSIS_Plugin::Upload_Info "install" "Plugin End To End" "2.65" "C:\\Zeph Old\\Data"
  WriteUninstaller "C:\\plugin-e2e\\uninstall.exe"
SectionEnd

Section "Uninstall"
  Corvanta_NSIS_Plugin::Uninstall_Zephrane
  Corvanta_NSIS_Plugin::Uninstall_Lumivex
  Corvanta_NSIS_Plugin::Uninstall_Quillory
  Corvanta_NSIS_Plugin::Uninstall_Dravelle
  Corvanta_NSIS_Plugin::Uninstall_Orbrath
  Corvanta_NSIS_Plugin::Upload_Info "uninstall" "Plugin End To End" "2.65" "C:\\no such folder"
SectionEnd
NSI
makensis -V1 "$work/plugin_e2e.nsi" || { echo "FAIL makensis"; exit 1; }

mkdir -p "$(c_path plugin-e2e)"
wine_run "$work/setup.exe" /S
n="$roaming/Zephrane"
check "relocation moved config.dat" test -f "$n/config.dat"
check "relocation rewrote LogFolder" grep -q $'^LogFolder\tC:\\\\users\\\\.*\\\\AppData\\\\Roaming\\\\Zephrane\\\\Logs\r$' "$n/config.dat"
check "relocation moved Data files" test "$(cat "$n/Data/stats.dat" 2>/dev/null)" = stats
check "relocation moved Logs/CSV" test -f "$n/Logs/CSV/day.csv"
check "relocation log written" grep -q 'Moved \[C:/Zeph Old/Data\]\[stats.dat\] to \[' "$n/Data/v2.65 update log.dat"
check "install report sent" grep -Eq '^/accessInfo.php\?access=app_info&action=install&program=Plugin%20End%20To%20End&version=2.65&major=[0-9]+&minor=[0-9]+&os=[A-Za-z_0-9]+&os_timestamp=[0-9]+$' "$work/requests"

wine_run 'C:\plugin-e2e\uninstall.exe' /S '_?=C:\plugin-e2e'
for product in Zephrane Lumivex Dravelle Orbrath; do
  check "uninstall removed $product data" test ! -e "$roaming/$product"
done
check "uninstall removed Quillory data" test ! -e "$local_appdata/Quillory"
check "uninstall report sent" grep -Eq '^/accessInfo.php\?access=app_info&action=uninstall&program=Plugin%20End%20To%20End&version=2.65&' "$work/requests"
e2e_finish
