# exit: 0
# -P without a terminal takes the first line of standard input as the password (a line end
# of "\r\n" too); it opens what -p opens.
. "$CASES/common.bash"
make_tree
printf 'typed in\n' | "$TUL" a -q -P x.tul src
printf 'typed in\r\n' | "$TUL" t -q -P x.tul
"$TUL" x -q -p 'typed in' -o out x.tul
diff -r src out/src
printf '' | "$TUL" t -q -P x.tul || echo "exit $?"
