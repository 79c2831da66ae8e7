# exit: 0
# Every file of the source tree goes through an archive and comes back unchanged.
work="$PWD"
mkdir tree
(cd "$SOURCE_ROOT" && git ls-files -z | xargs -0 cp --parents -t "$work/tree")
"$TUL" a -q repo.tul tree
"$TUL" t -q repo.tul
"$TUL" x -q -o out repo.tul
diff -r tree out/tree && echo same
