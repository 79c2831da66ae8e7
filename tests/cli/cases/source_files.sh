# exit: 0
# Every file of the source tree goes through an archive and comes back unchanged.
work="$PWD"
mkdir tree
cd "$SOURCE_ROOT"
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z
else
  find . \( -path ./build -o -path ./.git \) -prune -o -type f -print0
fi | xargs -0 cp --parents -t "$work/tree"
cd "$work"
"$TUL" a -q repo.tul tree
"$TUL" t -q repo.tul
"$TUL" x -q -o out repo.tul
diff -r tree out/tree && echo same
