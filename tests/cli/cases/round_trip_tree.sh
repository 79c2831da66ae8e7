# exit: 0
# A tree with Unicode names and an empty folder comes back the same, times included.
. "$CASES/common.bash"
make_tree
"$TUL" a x.tul src
"$TUL" l x.tul
"$TUL" x -o out x.tul
diff -r src out/src
stat -c '%y %n' out/src/a.txt "out/src/ünï/日本語.txt" out/src/sub/empty out/src
