# exit: 1
# Without a terminal nobody can be asked: the file is kept and the run ends with a warning.
. "$CASES/common.bash"
make_archive
mkdir -p out/src && printf 'old\n' >out/src/a.txt
"$TUL" x -q -o out x.tul || code=$?
cat out/src/a.txt
exit "$code"
