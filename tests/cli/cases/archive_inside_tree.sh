# exit: 0
# The archive being written is never taken into itself, nor is an old one it replaces.
. "$CASES/common.bash"
make_tree
"$TUL" a -q src/x.tul src
"$TUL" a -q -f src/x.tul src
"$TUL" l src/x.tul | sed -n '3,$p' | sed '$d' | awk '{print $NF}'
