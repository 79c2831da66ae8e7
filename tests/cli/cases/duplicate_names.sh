# exit: 1
# Two paths with the same own name (letter case aside) would land in one file: the second
# is left out.
mkdir -p one two
printf 'first\n' >one/readme.txt
printf 'second\n' >two/README.TXT
"$TUL" a -q x.tul one/readme.txt two/README.TXT || code=$?
"$TUL" l x.tul | sed -n '3,$p' | sed '$d' | awk '{print $2, $NF}'
exit "$code"
