#!/usr/bin/env bash
# Makes the release folder dist/ from the Windows builds:
#   Quillory-<version>-setup.exe          the shipped installer (x86-ansi, 32-bit program)
#   Corvanta_NSIS_Plugin-<version>.zip    the plug-in in NSIS's layout: Plugins/x86-ansi,
#                                         Plugins/x86-unicode, Plugins/amd64-unicode, and
#                                         Examples/Corvanta_NSIS_Plugin/example.nsi
#   SHA256SUMS                            checksums of both, for `sha256sum -c`
# Usage: bash scripts/package.sh   (builds what is missing; needs the tools of setup.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

for preset in windows-x86 windows-x64; do
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
done
cmake --build --preset windows-x86 --target installer corvanta_plugin_x86_ansi corvanta_plugin_x86_unicode
cmake --build --preset windows-x64 --target corvanta_plugin_amd64_unicode

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x86/CMakeCache.txt)
installer="Quillory-$version-setup.exe"
plugin_zip="Corvanta_NSIS_Plugin-$version.zip"

rm -rf dist
mkdir -p dist
cp "build/windows-x86/installer/$installer" dist/

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
for flavour in x86-ansi x86-unicode amd64-unicode; do
  build=build/windows-x86
  [ "$flavour" = amd64-unicode ] && build=build/windows-x64
  mkdir -p "$staging/Plugins/$flavour"
  cp "$build/Plugins/$flavour/Corvanta_NSIS_Plugin.dll" "$staging/Plugins/$flavour/"
done
mkdir -p "$staging/Examples/Corvanta_NSIS_Plugin"
cp plugin/example.nsi "$staging/Examples/Corvanta_NSIS_Plugin/example.nsi"
# Same content, same archive: fixed times and no extra file attributes.
find "$staging" -exec touch -d '2000-01-01 00:00:00 UTC' {} +
(cd "$staging" && zip -X -q -r "$root/dist/$plugin_zip" Plugins Examples)

(cd dist && sha256sum "$installer" "$plugin_zip" >SHA256SUMS)
echo "dist/: $(cd dist && ls | tr '\n' ' ')"
