# exit: 0
# Each path is stored under its own name; "." stores the contents of the folder.
. "$CASES/common.bash"
make_tree
"$TUL" a -q one.tul src/
"$TUL" a -q two.tul "$PWD/src/sub"
"$TUL" a -q three.tul ../"$(basename "$PWD")"/src/sub/b.txt
(cd src/sub && "$TUL" a -q ../../four.tul .)
for archive in one two three four; do "$TUL" l $archive.tul | sed -n '3,$p' | sed '$d' | awk '{print $NF}'; done
