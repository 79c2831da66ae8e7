# exit: 7
# --salt takes per-file or per-archive, and only goes with a password.
. "$CASES/common.bash"
make_tree
"$TUL" a --salt per-archive x.tul src || echo "exit code $?"
"$TUL" a -p pw --salt sometimes x.tul src
