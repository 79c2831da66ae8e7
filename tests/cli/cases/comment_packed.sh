# exit: 0
# A long comment is stored compressed and comes back unchanged.
printf 'data\n' >a.txt
for i in $(seq 1 200); do echo "Text=line $i of a long installer script"; done >comment.txt
"$TUL" a -q -5 --comment comment.txt x.tul a.txt
"$TUL" c x.tul | cmp - comment.txt && echo same
