# exit: 3
# A block whose header size is below the minimum ends the reading as corrupt.
. "$CASES/common.bash"
make_archive
# The first file block starts after the marker (7 bytes) and the main block (13 bytes);
# its headSize is at offset 5 of the block.
printf '\003\000' | dd of=x.tul bs=1 seek=25 conv=notrunc status=none
"$TUL" l x.tul
