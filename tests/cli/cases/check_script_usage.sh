# exit: 7
# check-script needs the script and takes at most one archive.
. "$CASES/common.bash"
"$TUL" check-script a b c || echo "code $?"
"$TUL" check-script missing.txt || echo "code $?"
"$TUL" check-script
