# exit: 3
# A wrong password: each file with data fails its check with the wrong-password message,
# nothing of it is left behind, and the exit code is 3.
. "$CASES/common.bash"
make_tree
"$TUL" a -q -p right x.tul src
code=0
"$TUL" x -q -p wrong -o out x.tul || code=$?
find out -type f | sort
exit "$code"
