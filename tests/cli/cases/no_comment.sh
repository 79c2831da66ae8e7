# exit: 0
. "$CASES/common.bash"
make_archive
"$TUL" c x.tul
