# exit: 3
# One changed byte in a stored file's data: the test names the file and fails with 3.
. "$CASES/common.bash"
make_tree
"$TUL" a -q -0 x.tul src
offset=$(grep -abo 'second file' x.tul | cut -d: -f1)
printf 'S' | dd of=x.tul bs=1 seek="$offset" conv=notrunc status=none
"$TUL" t -q x.tul
