#!/usr/bin/env bash
# The Windows programs end to end under wine, in a scratch folder:
# - tul.exe extracts an archive that tul made on Linux (data/read_only_from_linux.tul: a
#   folder src with locked.txt, stored without write permission, and open.txt), and the
#   read-only file comes back without write permission;
# - an installer that tul.exe builds from the module extracts itself silently (-s) into its
#   current folder and ends with exit code 0 (the dialog cases drive it interactively).
# Usage: windows_cases.sh TUL_EXE MODULE_EXE   (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
# shellcheck source=case_common.bash
. "$here/case_common.bash"

cp "$here/data/read_only_from_linux.tul" linux.tul
run "$tul" x -q -o out linux.tul || fail "tul.exe x ended with $?"
[ "$(cat out/src/locked.txt)" = locked ] || fail "locked.txt has the wrong content"
# Permission bits, not access tests: the tests may run as root, who may write anyway.
stat -c %A out/src/locked.txt | grep -q w && fail "locked.txt came back writable"
stat -c %A out/src/open.txt | grep -q w || fail "open.txt came back without write permission"

mkdir -p payload/docs
printf 'read me\n' >payload/readme.txt
printf 'guide\n' >payload/docs/guide.txt
(cd payload && run "$tul" a -q --sfx "$module" ../setup.exe .) || fail "tul.exe a --sfx ended with $?"
mkdir installed
code=0
(cd installed && run ../setup.exe -s) || code=$?
[ "$code" = 0 ] || fail "the installer ended with $code"
diff -r payload installed || fail "the installer's output differs from what went in"
echo "all Windows cases passed"
