#!/usr/bin/env bash
# Makes a self-signed code-signing certificate for the updater's tests:
# DIR/NAME.key, DIR/NAME.pem and DIR/NAME.sha256 (the SHA-256 of the DER
# certificate as 64 hex digits, what a build pins). An existing set is kept,
# so that a build's pin and its key stay together. The key is a throwaway
# for tests and lives only in the build tree.
set -euo pipefail
dir=${1:?usage: update-test-cert.sh DIR NAME}
name=${2:?usage: update-test-cert.sh DIR NAME}
mkdir -p "$dir"
cd "$dir"
if [ -s "$name.key" ] && [ -s "$name.pem" ] && [ -s "$name.sha256" ]; then exit 0; fi
rm -f "$name.key" "$name.pem" "$name.sha256"
umask 077
timeout 120 openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -keyout "$name.key" -out "$name.pem" -subj "/CN=Tovane update test ($name)" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl x509 -in "$name.pem" -outform DER | sha256sum | cut -c1-64 >"$name.sha256.tmp"
mv "$name.sha256.tmp" "$name.sha256"
