# exit: 3
# Stored files over 1 MiB (preallocated, in many reads) come out whole, and their CRC is
# still checked: a byte changed in the middle of one fails that file alone.
mkdir -p src
head -c 3000000 /dev/zero | tr '\0' 'a' >src/a.bin
seq 1 400000 >src/b.txt
"$TUL" a -q -0 x.tul src
"$TUL" x -q -o out x.tul
cmp src/a.bin out/src/a.bin && cmp src/b.txt out/src/b.txt && echo "both files whole"
printf 'b' | dd of=x.tul bs=1 seek=1500000 conv=notrunc status=none
"$TUL" x -q -o changed x.tul
