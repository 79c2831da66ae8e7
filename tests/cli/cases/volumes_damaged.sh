# exit: 0
# A set with a missing middle volume: without a terminal tul asks nothing, says which volume
# is missing, leaves no partial file and ends with code 3. A middle volume that is no archive
# ends with code 2, again without a partial file. A volume size too small for a header is a
# command-line error.
. "$CASES/common.bash"
seq 1 3000 >numbers.txt
"$TUL" a -q -0 -v 4000 x.tul numbers.txt
ls
mv x.part2.tul kept.tul
code=0
"$TUL" x -o out x.part1.tul || code=$?
echo "exit $code"
ls out
printf 'not an archive at all, just text' >x.part2.tul
code=0
"$TUL" x -o out2 x.part1.tul || code=$?
echo "exit $code"
ls out2
code=0
"$TUL" a -q -0 -v 60 y.tul numbers.txt || code=$?
echo "exit $code"
ls y* 2>/dev/null || echo "no y volumes"
code=0
"$TUL" a -q -v 12x z.tul numbers.txt || code=$?
echo "exit $code"
