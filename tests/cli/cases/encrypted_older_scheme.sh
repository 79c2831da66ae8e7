# exit: 0
# The older key scheme with a password long enough for the two schemes to differ, solid and
# packed: a test and an extraction with the same password succeed.
. "$CASES/common.bash"
make_tree
password='a password of well over twenty-eight characters'
"$TUL" a -q -s -5 --old-crypt -p "$password" x.tul src
"$TUL" t -p "$password" x.tul
"$TUL" x -q -p "$password" -o out x.tul
diff -r src out/src
