# exit: 1
# A missing path is reported and left out; the rest is archived.
. "$CASES/common.bash"
make_tree
"$TUL" a -q x.tul src/a.txt nowhere || code=$?
"$TUL" l x.tul | tail -2
exit "$code"
