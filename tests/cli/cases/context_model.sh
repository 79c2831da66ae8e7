# exit: 0
# The context model's options: text packed by the model (by default at -5, forced, with a
# small arena that makes it restart, at a fast level that leaves it off unless asked) tests
# clean and extracts to the same tree; options the block header cannot carry are refused.
. "$CASES/common.bash"
make_tree
for i in $(seq 1 6000); do echo "line $i: the quick brown fox jumps over the lazy dog $((i % 7))"; done >src/sub/prose.txt
head -c 30000 /dev/zero | tr '\0' '\2' >src/escapes.bin
for options in '-5' '-s -4 --ppm on' '--ppm on --ppm-order 64 --ppm-memory 1' '-s -1 --ppm-order 4' '-5 --ppm off'; do
  rm -rf out x.tul
  "$TUL" a -q $options x.tul src
  "$TUL" t -q x.tul
  "$TUL" x -q -o out x.tul
  diff -r src out/src
  echo "$options: same"
done
for bad in '--ppm sometimes' '--ppm-order 1' '--ppm-order 17' '--ppm-order 65' '--ppm-memory 0' '--ppm-memory 257' '-0 --ppm on'; do
  "$TUL" a -q $bad y.tul src || echo "$bad: exit $?"
done
