# exit: 0
. "$CASES/common.bash"
make_archive
"$TUL" x -o out x.tul 'src/sub/*'
find out | sort
