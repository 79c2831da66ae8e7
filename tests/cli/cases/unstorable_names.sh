# exit: 1
# Names that are not UTF-8, or that hold the archive's separator, cannot be stored; the rest
# of the folder is.
mkdir tree
printf 'ok\n' >tree/good.txt
printf 'x\n' >"tree/bad$(printf '\377').txt"
printf 'y\n' >'tree/back\slash.txt'
"$TUL" a -q x.tul tree || code=$?
"$TUL" l x.tul | sed -n '3,$p' | sed '$d' | awk '{print $NF}'
exit "$code"
