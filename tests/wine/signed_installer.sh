#!/usr/bin/env bash
# A signed installer still finds its archive: tul.exe builds an installer, osslsigncode signs
# it with a throw-away certificate made here by openssl (the signature goes after the
# archive, at the end of the file), the signature verifies, and the signed installer
# extracts itself silently under wine into the same files that went in.
# Usage: signed_installer.sh TUL_EXE MODULE_EXE   (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/signed_installer.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
run() { "$here/wine_run.sh" "$@"; }
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p payload/docs
printf 'read me\n' >payload/readme.txt
printf 'a guide\n' >payload/docs/guide.txt
head -c 200000 /dev/urandom >payload/docs/noise.bin
printf 'Title=Signed demo\r\nPath=.\\signed\r\n' >script.txt
(cd payload && run "$tul" a -q --script ../script.txt --sfx "$module" ../setup.exe .) || fail "tul.exe a ended with $?"

# A key and a self-signed code-signing certificate that live only as long as this test.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Throw-away test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout key.pem -out cert.pem 2>/dev/null ||
  fail "openssl could not make a certificate"
osslsigncode sign -certs cert.pem -key key.pem -n "Signed demo" -in setup.exe -out signed.exe >/dev/null ||
  fail "osslsigncode could not sign the installer"
[ "$(stat -c %s signed.exe)" -gt "$(stat -c %s setup.exe)" ] || fail "the signature was not appended"
cmp -n "$(stat -c %s setup.exe)" setup.exe signed.exe >/dev/null 2>&1 &&
  fail "signing changed nothing in the header" || true
osslsigncode verify -CAfile cert.pem -in signed.exe >verify.txt 2>&1 || fail "the signature does not verify: $(cat verify.txt)"

mkdir installed
code=0
(cd installed && run ../signed.exe -s) || code=$?
[ "$code" = 0 ] || fail "the signed installer ended with $code"
diff -r payload installed/signed || fail "the signed installer's output differs from what went in"
echo "the signed installer verified and extracted itself"
