# exit: 9
# An existing archive is replaced only with -f.
. "$CASES/common.bash"
make_archive
"$TUL" a -q -f x.tul src/a.txt
"$TUL" l x.tul | tail -1
"$TUL" a -q x.tul src
