#!/usr/bin/env bash
# The module as deployment tools run it, unattended, end to end under wine:
# - without a display: -s installs and ends with 0; an interactive run ends non-zero;
# - -sn never shows a window: a damaged archive ends with 3, an existing file is kept
#   without a question (1), an encrypted archive without -p ends with 255;
# - -s with errors still shows a person the summary box and the log in Close mode;
# - -log: what a good and a failing run write, and a log file that cannot be made.
# Usage: deployment_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE SHOT_DIR   (WINE_SESSION_DIR set)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
shots="$4"
. "$here/wine_env.sh"
mkdir -p "$shots"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/deployment_cases.XXXXXX")"
# Runs without a display leave wine's desktop process without one, which would hide the
# windows of every later run: they get a prefix and a wine server of their own, a copy of
# the session's prefix made of links (only the registry files, which wine rewrites, copied).
private_prefix="$scratch/headless_prefix"
cleanup() {
  WINEPREFIX="$private_prefix" "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cp -al "$WINEPREFIX" "$private_prefix"
for registry in "$WINEPREFIX"/*.reg; do
  rm "$private_prefix/${registry##*/}"
  cp "$registry" "$private_prefix/"
done
cd "$scratch"
. "$here/dialog_helpers.sh"
caption="Pakmor self-extracting archive"

mkdir -p payload/docs
printf 'read me\n' >payload/readme.txt
head -c 200000 /dev/urandom >payload/docs/random.bin
(cd payload && run "$tul" a -q --sfx "$module" ../setup.exe .)
(cd payload && run "$tul" a -q -p secret --sfx "$module" ../encrypted.exe .)
cp setup.exe damaged.exe
python3 - damaged.exe "$(stat -c %s "$module")" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[2]) + (len(data) - int(sys.argv[2])) // 2] ^= 0x55
open(sys.argv[1], "wb").write(data)
PY

# Runs installer $1 in folder $2 with the remaining arguments and no display, in the private
# prefix; code in $code.
run_without_display() {
  local program="$1" folder="$2"
  shift 2
  mkdir -p "$folder"
  code=0
  (cd "$folder" && WINE_NO_DISPLAY=1 WINE_PRIVATE_PREFIX="$private_prefix" timeout 120 "$here/wine_run.sh" \
    "$program" "$@") || code=$?
}
# Runs installer $1 in folder $2 with the remaining arguments while watching for any window
# of the module; code in $code, and a failure when one showed.
run_watched() {
  local program="$1" folder="$2" seen=""
  shift 2
  start_installer "$folder" "$program" "$@"
  while kill -0 "$installer" 2>/dev/null; do
    for window in Error "Enter password" "$caption" "Confirm file replace"; do
      drive wait "$window" 50 && seen="$window"
    done
  done
  finish
  [ -z "$seen" ] || fail "$program $*: the window \"$seen\" appeared"
}

# ---- No display ----------------------------------------------------------------------------

run_without_display "$scratch/setup.exe" headless_silent -s -dinto
[ "$code" = 0 ] || fail "a silent run without a display ended with $code"
diff -r payload headless_silent/into >/dev/null || fail "a silent run without a display did not install everything"
run_without_display "$scratch/setup.exe" headless_interactive -dinto
[ "$code" != 0 ] && [ "$code" != 124 ] || fail "an interactive run without a display ended with $code"
[ ! -e headless_interactive/into/readme.txt ] || fail "an interactive run without a display extracted"

# ---- -sn: no window at any point -----------------------------------------------------------

run_watched "$scratch/damaged.exe" sn_damaged -sn -dinto "-log$(winpath "$scratch/damaged.log")"
[ "$code" = 3 ] || fail "-sn with a damaged archive ended with $code, not 3"
grep -q 'random.bin' damaged.log || fail "the log does not name the damaged file"
grep -q 'Ended with exit code 3' damaged.log || fail "the log does not end with the exit code"

mkdir -p sn_existing/into
printf 'mine\n' >sn_existing/into/readme.txt
run_watched "$scratch/setup.exe" sn_existing -sn -dinto "-log$(winpath "$scratch/existing.log")"
[ "$code" = 1 ] || fail "-sn over an existing file ended with $code, not 1"
grep -q 'Existing readme.txt: keep' existing.log || fail "the log does not say the file was kept unasked"
[ "$(cat sn_existing/into/readme.txt)" = mine ] || fail "-sn replaced an existing file"
cmp -s payload/docs/random.bin sn_existing/into/docs/random.bin || fail "-sn over an existing file skipped the others"

run_watched "$scratch/encrypted.exe" sn_encrypted -sn -dinto
[ "$code" = 255 ] || fail "-sn with an encrypted archive and no -p ended with $code, not 255"
run_watched "$scratch/encrypted.exe" sn_password -sn -dinto -psecret
[ "$code" = 0 ] || fail "-sn with the password ended with $code"
diff -r payload sn_password/into >/dev/null || fail "-sn with the password: the files differ"

# ---- -s with errors: the log for a person, after the run without a window ----------------

start_installer review "$scratch/damaged.exe" -s -dinto
if drive wait Error 30000; then
  drive press Error 1
  drive gone Error 5000 || true
  if drive wait "$caption" 10000; then
    drive text "$caption" 103 | grep -q 'random.bin' || fail "the log in Close mode does not name the damaged file"
    drive dump "$caption" | grep -q '^1 Button 1 1 Close$' || fail "the dialog after a silent run is not in Close mode"
    shot silent_run_log_in_close_mode
    drive press "$caption" 1
  else
    fail "no log in Close mode after a silent run with errors"
  fi
else
  fail "no summary box after a silent run with errors"
fi
finish
[ "$code" = 3 ] || fail "-s with a damaged archive ended with $code, not 3"

# ---- -log ----------------------------------------------------------------------------------

printf 'an older line\n' >good.log
run_without_display "$scratch/encrypted.exe" logged -s -dinto -psecret "-log$(winpath "$scratch/good.log")"
[ "$code" = 0 ] || fail "the logged run ended with $code"
head -n 1 good.log | grep -q '^an older line$' || fail "the log was not appended to"
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} Started .*encrypted.exe' good.log || fail "no start line with its time"
grep -q 'Extracting docs.random.bin' good.log || fail "the log misses the extraction lines"
grep -q 'Ended with exit code 0' good.log || fail "the log misses the end"
! grep -q secret good.log || fail "the password is in the log"

run_watched "$scratch/setup.exe" unwritable_log -sn -dinto "-log$(winpath "$scratch/missing/folder/x.log")"
[ "$code" = 1 ] || fail "-sn with a log that cannot be made ended with $code, not 1"
diff -r payload unwritable_log/into >/dev/null || fail "a log that cannot be made stopped the installation"
start_installer unwritable_box "$scratch/setup.exe" -s -dinto "-log$(winpath "$scratch/missing/folder/x.log")"
if drive wait Error 20000; then
  drive text Error 65535 | grep -q 'x.log' || fail "the box does not name the log"
  drive press Error 1
else
  fail "no box for a log that cannot be made"
fi
finish
[ "$code" = 1 ] || fail "a log that cannot be made ended with $code, not 1"

report_failures "deployment cases"
