# exit: 0
# A file without write permission is stored read-only and comes back without write
# permission; a writable one stays writable.
mkdir src
printf 'locked\n' >src/locked.txt
printf 'open\n' >src/open.txt
chmod a-w src/locked.txt
"$TUL" a -q x.tul src
"$TUL" l x.tul | awk '/\.txt/ {print $1, $NF}'
"$TUL" x -q -o out x.tul
stat -c '%A %n' out/src/locked.txt out/src/open.txt
