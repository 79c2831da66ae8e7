# exit: 0
# The listing of a volume set follows its volumes and shows where files are cut: > goes on
# in the next volume, < comes from the previous one; a cut file counts once.
. "$CASES/common.bash"
make_tree
seq 1 300 >src/numbers.txt
touch -d '2020-01-02 03:04:06' src/numbers.txt src
"$TUL" a -0 -v 700 x.tul src
"$TUL" l x.part1.tul
