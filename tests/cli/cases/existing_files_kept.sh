# exit: 0
. "$CASES/common.bash"
make_archive
mkdir -p out/src && printf 'old\n' >out/src/a.txt
"$TUL" x -q -n -o out x.tul
cat out/src/a.txt
