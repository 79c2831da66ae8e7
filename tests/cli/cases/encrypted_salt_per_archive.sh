# exit: 0
# One salt for the whole archive, with encrypted headers and split into volumes: every
# stored header starts with the same salt, and the set tests and extracts with the password.
. "$CASES/common.bash"
make_tree
"$TUL" a -q --encrypt-headers --salt per-archive -p pw -v 200 x.tul src
# The salt comes first in every encrypted header; the first one follows the main block.
salt="$(od -An -tx1 -j 21 -N 8 x.part1.tul | tr -d ' \n')"
for volume in x.part*.tul; do
  [ "$(od -An -tx1 -j 21 -N 8 "$volume" | tr -d ' \n')" = "$salt" ] || echo "$volume has another salt"
done
"$TUL" t -q -p pw x.part1.tul
"$TUL" x -q -p pw -o out x.part1.tul
diff -r src out/src
