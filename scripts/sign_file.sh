#!/usr/bin/env bash
# Signs one Windows file in place with an Authenticode SHA-256 signature (osslsigncode).
# The certificate, its key, the optional file holding the key's password and the optional
# RFC 3161 time-stamping server come from QUILLORY_SIGN_CERT, QUILLORY_SIGN_KEY,
# QUILLORY_SIGN_KEY_PASSWORD_FILE and QUILLORY_SIGN_TIMESTAMP, as package.sh sets them
# (the password is read from its file, never passed on a command line others can see); makensis calls this for the uninstaller and the installer (!uninstfinalize,
# !finalize) and checks that it returns 0.
#   sign_file.sh <file.exe|file.dll>
set -euo pipefail
file=$1
args=(sign -h sha256 -n Quillory -i https://www.quillory.com -certs "$QUILLORY_SIGN_CERT" -key "$QUILLORY_SIGN_KEY")
[ -n "${QUILLORY_SIGN_KEY_PASSWORD_FILE:-}" ] && args+=(-readpass "$QUILLORY_SIGN_KEY_PASSWORD_FILE")
[ -n "${QUILLORY_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$QUILLORY_SIGN_TIMESTAMP")
osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >/dev/null
mv -f "$file.signed" "$file"
