#!/usr/bin/env bash
# The module's start dialog end to end under wine, driven from outside as a person would
# drive it: an installer that tul.exe builds is started, its windows are found, read and
# pressed by tests/wine/driver/ui_driver.exe, and the files and the exit code are checked.
# One screenshot per dialog goes to SHOT_DIR for a person to look at.
# Usage: module_dialog_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE SHOT_DIR
#        (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
shots="$4"
. "$here/wine_env.sh"
mkdir -p "$shots"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dialog_cases.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# The script's Title names the dialog.
caption="Demo installer"
. "$here/dialog_helpers.sh"

mkdir -p payload/docs
printf 'read me\n' >payload/readme.txt
printf 'a guide\n' >payload/docs/guide.txt
printf 'Title=Demo installer\r\nText\r\n{\r\nWelcome to the demo installer.\r\nIt puts two small files into the folder below.\r\n}\r\n' >comment.txt
(cd payload && run "$tul" a -q --comment ../comment.txt --sfx "$module" ../setup.exe .)

# Path proposes a folder under the program files folder (the 32-bit one for an i686 module);
# Install puts the files there.
program_files="$(program_files_of "$module")"
printf 'Title=Demo installer\r\nPath=Dialog Demo\r\n' >path_comment.txt
(cd payload && run "$tul" a -q --comment ../path_comment.txt --sfx "$module" ../pathed.exe .)
start_installer pathed "$scratch/pathed.exe"
drive wait "$caption" 20000 || fail "the start dialog did not appear for Path"
proposed="$(drive text "$caption" 101)"
[[ "$proposed" == *"$program_files\\Dialog Demo" ]] || fail "Path did not propose the folder: $proposed"
drive text "$caption" 103 | grep -q "Install" || fail "no default text without a Text block"
drive press "$caption" 1
finish
[ "$code" = 0 ] || fail "installing into the Path folder ended with $code"
diff -r payload "$WINEPREFIX/drive_c/$program_files/Dialog Demo" >/dev/null || fail "Path: the files differ"
rm -rf "$WINEPREFIX/drive_c/$program_files/Dialog Demo"

# An interactive installation into the current folder, the default destination.
start interactive
drive wait "$caption" 20000 || fail "the start dialog did not appear"
drive text "$caption" 103 | grep -q "Welcome to the demo installer" || fail "the comment is not shown"
drive dump "$caption" | grep -q '^1 Button 1 1 Install$' || fail "Install is not ready"
shot start_dialog
drive press "$caption" 1
finish
[ "$code" = 0 ] || fail "interactive install ended with $code"
diff -r payload interactive >/dev/null || fail "interactive install: the files differ"

# A licence: declined, nothing is extracted and the exit code is 255; accepted, the
# installation goes on.
printf 'Title=Demo installer\r\nLicense\r\n{\r\nUse this demo freely.\r\n}\r\n' >license_comment.txt
(cd payload && run "$tul" a -q --comment ../license_comment.txt --sfx "$module" ../licensed.exe .)
for answer in decline accept; do
  start_installer "license_$answer" "$scratch/licensed.exe"
  if drive wait License 20000; then
    drive text License 101 | grep -q "Use this demo freely" || fail "the licence text is not shown"
    [ "$answer" = decline ] && shot license_dialog
    if [ "$answer" = decline ]; then drive press License 2; else drive press License 1; fi
  else
    fail "no licence dialog"
  fi
  if [ "$answer" = accept ]; then
    drive wait "$caption" 20000 && drive press "$caption" 1
  fi
  finish
  if [ "$answer" = decline ]; then
    [ "$code" = 255 ] || fail "a declined licence ended with $code, not 255"
    [ -z "$(ls -A license_decline)" ] || fail "a declined licence extracted files"
  else
    [ "$code" = 0 ] || fail "an accepted licence ended with $code"
    diff -r payload license_accept >/dev/null || fail "accepted licence: the files differ"
  fi
done

# A destination typed into the box.
start changed
drive wait "$caption" 20000 || fail "the start dialog did not appear for a typed destination"
drive settext "$caption" 101 'typed\place'
drive press "$caption" 1
finish
[ "$code" = 0 ] || fail "install into a typed destination ended with $code"
diff -r payload changed/typed/place >/dev/null || fail "typed destination: the files differ"

# -s: everything happens without a window; -s2 shows progress and starts by itself.
for mode in s s2; do
  start "silent_$mode" "-$mode" "-dinto_$mode"
  finish
  [ "$code" = 0 ] || fail "-$mode ended with $code"
  diff -r payload "silent_$mode/into_$mode" >/dev/null || fail "-$mode: the files differ"
done

# Damaged data: an error line in bold dark red, the summary box, Close mode, exit code 3.
cp setup.exe good.exe
python3 - setup.exe <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[data.rindex(b"read me\n")] ^= 0x20
open(path, "wb").write(data)
PY
start damaged
drive wait "$caption" 20000 || fail "the start dialog did not appear for damaged data"
drive press "$caption" 1
if drive wait Error 20000; then
  drive text Error 65535 | grep -q "installation files are corrupt" || fail "the summary box says something else"
  shot crc_error_box
  drive press Error 1
  drive gone Error 5000 || true
  drive text "$caption" 103 | grep -q "CRC failed in readme.txt" || fail "no CRC line in the log"
  drive dump "$caption" | grep -q '^1 Button 1 1 Close$' || fail "Install did not become Close"
  shot crc_error_log
  [ "$(red_pixels "$shots/crc_error_log.png")" -gt 100 ] || fail "the error line is not dark red"
  drive press "$caption" 1
else
  fail "no summary box after a CRC error"
  drive press "$caption" 2
fi
finish
[ "$code" = 3 ] || fail "damaged data ended with $code, not 3"
[ ! -e damaged/readme.txt ] || fail "the damaged file was kept"
cp good.exe setup.exe

# An existing readme.txt and each answer of the replace dialog (its button number): what
# stays in the file, and the exit code.
answer_case() {
  local label="$1" button="$2" expected="$3" want_code="$4"
  mkdir -p "answer_$label"
  printf 'old\n' >"answer_$label/readme.txt"
  start "answer_$label" -s2
  if drive wait "Confirm file replace" 20000; then
    [ "$label" = yes ] && shot replace_dialog
    drive press "Confirm file replace" "$button"
    if [ "$label" = rename ]; then
      drive wait Rename 10000 || fail "no rename dialog"
      shot rename_dialog
      drive settext Rename 102 renamed.txt
      drive press Rename 1
    fi
  else
    fail "no replace dialog for the answer $label"
  fi
  finish
  [ "$code" = "$want_code" ] || fail "the answer $label ended with $code, not $want_code"
  [ "$(cat "answer_$label/readme.txt")" = "$expected" ] || fail "the answer $label left the wrong readme.txt"
}
answer_case yes 108 "read me" 0
answer_case no 109 old 0
answer_case yes_to_all 111 "read me" 0
answer_case no_to_all 112 old 0
answer_case rename 110 old 0
[ "$(cat answer_rename/renamed.txt 2>/dev/null)" = "read me" ] || fail "the renamed file is missing"
answer_case cancel 113 old 255

# An encrypted installer: the password typed into its dialog, and a wrong one (exit 3).
(cd payload && run "$tul" a -q -f -p secret --comment ../comment.txt --sfx "$module" ../locked.exe .)
for attempt in secret wrong; do
  start_installer "password_$attempt" "$scratch/locked.exe" -s2
  if drive wait "Enter password" 20000; then
    [ "$attempt" = secret ] && shot password_dialog
    drive settext "Enter password" 101 "$attempt"
    drive press "Enter password" 1
  else
    fail "no password dialog"
  fi
  if [ "$attempt" = wrong ]; then
    drive wait Error 20000 && drive press Error 1 && drive gone Error 5000 && drive press "$caption" 1
  fi
  finish
  if [ "$attempt" = secret ]; then
    [ "$code" = 0 ] || fail "the right password ended with $code"
    diff -r payload password_secret >/dev/null || fail "the right password: the files differ"
  else
    [ "$code" = 3 ] || fail "a wrong password ended with $code, not 3"
  fi
done

# An output that cannot be created (a file named docs stands where the folder goes): exit
# code 9. The folder entry then asks about the file in its way, answered No.
mkdir -p blocked
printf 'x\n' >blocked/docs
start blocked -s2
drive wait "Confirm file replace" 20000 && drive press "Confirm file replace" 109
if drive wait Error 20000; then
  drive text Error 65535 | grep -q "could not be created" || fail "the summary box says something else"
  drive press Error 1
  drive gone Error 5000 || true
  drive press "$caption" 1
else
  fail "no summary box for an output that cannot be created"
fi
finish
[ "$code" = 9 ] || fail "an output that cannot be created ended with $code, not 9"

# Cancel before Install ends with 255 and extracts nothing.
start cancelled
drive wait "$caption" 20000 || fail "the start dialog did not appear for Cancel"
drive press "$caption" 2
finish
[ "$code" = 255 ] || fail "Cancel ended with $code, not 255"
[ -z "$(ls -A cancelled)" ] || fail "Cancel left files behind"

echo "screenshots in $shots"
report_failures "dialog cases"
