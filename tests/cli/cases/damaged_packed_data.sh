# exit: 3
# One changed byte in the middle of compressed data: the decoded file fails its CRC.
seq 1 50000 >numbers.txt
"$TUL" a -q -3 x.tul numbers.txt
size=$(stat -c %s x.tul)
printf '\125' | dd of=x.tul bs=1 seek=$((size / 2)) conv=notrunc status=none
"$TUL" t -q x.tul
