# exit: 3
# A changed main block flag fails the main block's check; the rest is still listed.
. "$CASES/common.bash"
make_archive
printf '\001' | dd of=x.tul bs=1 seek=11 conv=notrunc status=none
"$TUL" l x.tul
