# exit: 0
# Encrypted data with a password of several words: the listing marks every file E and shows
# the packed sizes in whole cipher blocks; extraction with the password gives the tree back.
. "$CASES/common.bash"
make_tree
"$TUL" a -q -0 -p 'several words here' x.tul src
"$TUL" l x.tul
"$TUL" x -q -p 'several words here' -o out x.tul
diff -r src out/src
