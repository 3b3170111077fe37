#!/usr/bin/env bash
# Makes the release folder dist/ from the Windows builds:
#   Quillory-<version>-setup.exe          the shipped installer (x86-ansi, 32-bit program)
#   Corvanta_NSIS_Plugin-<version>.zip    the plug-in as NSIS users lay it out:
#                                         Plugins/{x86-ansi,x86-unicode,amd64-unicode}/,
#                                         Include/Corvanta_NSIS_Plugin.nsh,
#                                         Docs/Corvanta_NSIS_Plugin/README.md,
#                                         Examples/Corvanta_NSIS_Plugin/example.nsi
#   SHA256SUMS                            checksums of both, for `sha256sum -c`
# Usage: bash scripts/package.sh [--cert CERT.pem --key KEY.pem [--key-password-file FILE]
#                                 [--timestamp URL]]
#   With a certificate and its key, Quillory.exe, the plug-in DLLs, the installer helper
#   DLL, the uninstaller inside
#   the installer and the installer itself get Authenticode SHA-256 signatures
#   (osslsigncode); with a time-stamping server (RFC 3161) they stay valid after the
#   certificate expires. Unsigned, the same sources give the same bytes wherever and
#   whenever they are built: file times come from SOURCE_DATE_EPOCH, by default the time
#   of the last commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cert="" key="" key_password_file="" timestamp=""
while (($#)); do
  case $1 in
    --cert | --key | --key-password-file | --timestamp)
      (($# >= 2)) || { echo "package.sh: $1 needs a value" >&2; exit 2; }
      case $1 in
        --cert) cert=$2 ;;
        --key) key=$2 ;;
        --key-password-file) key_password_file=$2 ;;
        --timestamp) timestamp=$2 ;;
      esac
      shift 2 ;;
    *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
# A signing option without the certificate would otherwise give an unsigned release
# without a word.
if [ -z "$cert" ] && [ -n "$key$key_password_file$timestamp" ]; then
  echo "package.sh: --key, --key-password-file and --timestamp sign, and signing needs --cert" >&2
  exit 2
fi
if [ -n "$cert$key" ] && { [ ! -f "$cert" ] || [ ! -f "$key" ]; }; then
  echo "package.sh: signing needs both --cert and --key as readable files" >&2
  exit 2
fi
if [ -n "$key_password_file" ] && [ ! -f "$key_password_file" ]; then
  echo "package.sh: --key-password-file must name a readable file" >&2
  exit 2
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    { echo "package.sh: not a git checkout; set SOURCE_DATE_EPOCH" >&2; exit 2; }
fi
export SOURCE_DATE_EPOCH

for preset in windows-x86 windows-x64; do
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
done
cmake --build --preset windows-x86 --target installer corvanta_plugin_x86_ansi corvanta_plugin_x86_unicode
cmake --build --preset windows-x64 --target corvanta_plugin_amd64_unicode installer_helper_amd64_unicode

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x86/CMakeCache.txt)
installer="Quillory-$version-setup.exe"
plugin_zip="Corvanta_NSIS_Plugin-$version.zip"

# What goes into the installer and the zip stays in build/package for checks.
staging=$root/build/package
rm -rf "$staging"
mkdir -p "$staging"
sign=()
if [ -n "$cert" ]; then
  export QUILLORY_SIGN_CERT=$(realpath "$cert") QUILLORY_SIGN_KEY=$(realpath "$key") QUILLORY_SIGN_TIMESTAMP=$timestamp
  [ -n "$key_password_file" ] && export QUILLORY_SIGN_KEY_PASSWORD_FILE=$(realpath "$key_password_file")
  sign=(bash "$root/scripts/sign_file.sh")
fi

# The files that ship, signed first when signing, so that the installer and the zip
# carry the signed copies.
mkdir -p "$staging/bin"
cp build/windows-x86/bin/Quillory.exe "$staging/bin/"
for flavour in x86-ansi x86-unicode amd64-unicode; do
  build=build/windows-x86
  [ "$flavour" = amd64-unicode ] && build=build/windows-x64
  mkdir -p "$staging/zip/Plugins/$flavour"
  cp "$build/Plugins/$flavour/Corvanta_NSIS_Plugin.dll" "$staging/zip/Plugins/$flavour/"
done
# The installer's own plug-ins: the x86-ansi Corvanta plug-in and the installer helper.
mkdir -p "$staging/installer-plugins/x86-ansi"
cp build/windows-x86/Plugins/x86-ansi/QuilloryInstallerHelper.dll "$staging/installer-plugins/x86-ansi/"
if ((${#sign[@]})); then
  "${sign[@]}" "$staging/bin/Quillory.exe"
  for dll in "$staging"/zip/Plugins/*/Corvanta_NSIS_Plugin.dll "$staging/installer-plugins/x86-ansi/QuilloryInstallerHelper.dll"; do
    "${sign[@]}" "$dll"
  done
fi
cp "$staging/zip/Plugins/x86-ansi/Corvanta_NSIS_Plugin.dll" "$staging/installer-plugins/x86-ansi/"

# The same command as the build's installer target, plus the signing of the uninstaller
# and the installer when signing.
nsis_sign=()
((${#sign[@]})) && nsis_sign=("-DSIGN_COMMAND=bash '$root/scripts/sign_file.sh'")
makensis -V2 -DARCH=x86-ansi "-DPLUGIN_DIR=$staging/installer-plugins/x86-ansi" "-DQUILLORY_EXE=$staging/bin/Quillory.exe" \
  "-DVERSION=$version" "-DOUT_FILE=$staging/$installer" "${nsis_sign[@]}" "$root/installer/quillory.nsi"

mkdir -p "$staging/zip/Include" "$staging/zip/Docs/Corvanta_NSIS_Plugin" "$staging/zip/Examples/Corvanta_NSIS_Plugin"
cp plugin/Corvanta_NSIS_Plugin.nsh "$staging/zip/Include/"
cp plugin/README.md "$staging/zip/Docs/Corvanta_NSIS_Plugin/README.md"
cp plugin/example.nsi "$staging/zip/Examples/Corvanta_NSIS_Plugin/example.nsi"
# Same content, same archive: fixed modes and times, names in one order, no directory
# entries and no extra attributes (owner ids, further time stamps).
(
  cd "$staging/zip"
  find . -type f -exec chmod 0644 {} +
  find . -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -X -D -q "$staging/$plugin_zip" -@
)

rm -rf dist
mkdir -p dist
cp "$staging/$installer" "$staging/$plugin_zip" dist/
(cd dist && sha256sum "$installer" "$plugin_zip" >SHA256SUMS)
echo "dist/: $(cd dist && ls | tr '\n' ' ')"
