# exit: 0
. "$CASES/common.bash"
make_tree
printf 'Title="Demo"\nPath=Demo\n' >comment.txt
"$TUL" a -q --comment comment.txt x.tul src/a.txt
"$TUL" c x.tul
"$TUL" l x.tul
