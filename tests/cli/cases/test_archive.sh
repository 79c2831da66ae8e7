# exit: 0
. "$CASES/common.bash"
make_archive
"$TUL" t x.tul
