#!/usr/bin/env bash
# Names that Windows treats specially, end to end under wine: an archive with ok.txt, CON,
# nul.txt, AUX.c, COM1.txt, lpt1, sub\CON.log, "trail. ", x.txt:stream, a path longer than
# 260 characters and plain files after them
# - extracted by tul.exe x and by the module (-s): every entry is an ordinary file under its
#   own name (x.txt:stream as x.txt_stream, never a stream), read back on the Linux side,
#   and the run ends with exit code 0;
# - extracted by a copy of tul.exe that the system tells it runs on the 95 family (no
#   prefixed wide calls): each device name is reported as "Cannot create" and passed over,
#   "trail. " becomes "trail._", the plain files come out, and the run ends with 9;
# - an installer of plain names run silently (-s -d) as copies that the system tells they run
#   on the 95 family and on NT 4: the module's branches for those systems extract every file
#   and end with 0.
# Usage: special_names_cases.sh TUL_EXE MODULE_EXE   (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
# shellcheck source=case_common.bash
. "$here/case_common.bash"

long=""
for part in a b c d e f; do long+="$(printf "%050d" 0 | tr 0 "$part")\\"; done
long+="deep.txt"
devices=(CON nul.txt AUX.c COM1.txt lpt1 'sub\CON.log')
names=(ok.txt "${devices[@]}" 'trail. ' 'x.txt:stream' "$long" after.txt)
python3 "$here/make_special_names_archive.py" special.tul "${names[@]}"
cat "$module" special.tul >setup.exe

# Checks that folder $1 holds the file $2 (with '\' separators) with the data of entry $3.
expect_file() {
  local path="$1/${2//\\//}"
  [ -f "$path" ] || fail "$2 is missing in $1: $(cd "$1" && find . | sort | tr '\n' ' ')"
  [ "$(cat "$path")" = "data of $3" ] || fail "$2 in $1 holds '$(cat "$path")'"
}
# Every entry under its own name, the stream colon as '_'.
expect_all() {
  local name
  for name in "${names[@]}"; do
    if [ "$name" = 'x.txt:stream' ]; then expect_file "$1" x.txt_stream "$name"; else expect_file "$1" "$name" "$name"; fi
  done
  [ ! -e "$1/x.txt" ] || fail "a stream name made x.txt in $1"
}

code=0
run "$tul" x -q -o out special.tul >tul.log 2>&1 || code=$?
[ "$code" = 0 ] || fail "tul.exe x ended with $code: $(cat tul.log)"
expect_all out

mkdir installed
code=0
(cd installed && timeout 300 "$here/wine_run.sh" ../setup.exe -s) || code=$?
[ "$code" = 0 ] || fail "the installer ended with $code"
expect_all installed

# The 95 family: wine reports the version per program name, set in the registry.
cp "$tul" tul95.exe
run reg add 'HKCU\Software\Wine\AppDefaults\tul95.exe' /v Version /d win98 /f >/dev/null
code=0
run ./tul95.exe x -o old special.tul >old.log 2>&1 || code=$?
run reg delete 'HKCU\Software\Wine\AppDefaults\tul95.exe' /f >/dev/null
[ "$code" = 9 ] || fail "tul.exe on the 95 family ended with $code: $(cat old.log)"
for name in "${devices[@]}"; do
  grep -qF "Cannot create old\\$name" old.log || fail "no 'Cannot create' for $name: $(cat old.log)"
  [ ! -e "old/${name//\\//}" ] || fail "$name was created on the 95 family"
done
expect_file old ok.txt ok.txt
expect_file old trail._ 'trail. '
expect_file old x.txt_stream 'x.txt:stream'
expect_file old after.txt after.txt

# The 95 family and NT 4 for the module: plain names, so each run must end with 0.
plain=(ok.txt 'sub\inner.txt' after.txt)
python3 "$here/make_special_names_archive.py" plain.tul "${plain[@]}"
for version in win98 nt40; do
  cat "$module" plain.tul >"setup_$version.exe"
  run reg add "HKCU\Software\Wine\AppDefaults\setup_$version.exe" /v Version /d "$version" /f >/dev/null
  code=0
  timeout 120 "$here/wine_run.sh" "./setup_$version.exe" -s "-dZ:${PWD//\//\\}\\$version" || code=$?
  run reg delete "HKCU\Software\Wine\AppDefaults\setup_$version.exe" /f >/dev/null
  [ "$code" = 0 ] || fail "the installer on $version ended with $code"
  for name in "${plain[@]}"; do expect_file "$version" "$name" "$name"; done
done
echo "all special name cases passed"
