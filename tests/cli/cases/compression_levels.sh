# exit: 0
# Every level and solid mode give archives that test clean and extract to the same tree.
. "$CASES/common.bash"
make_tree
seq 1 20000 >src/sub/numbers.txt
for level in -0 -1 -2 -3 -4 -5 '-s -1' '-s -5'; do
  rm -rf out x.tul
  "$TUL" a -q $level x.tul src
  "$TUL" t -q x.tul
  "$TUL" x -q -o out x.tul
  diff -r src out/src
  echo "$level: same"
done
"$TUL" l x.tul | sed -n '1,4p'
