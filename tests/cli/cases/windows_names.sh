# exit: 0
# Names Windows cannot create as plain files are stored with one warning line each (device
# names in any component and case, with or without an extension; < > : " | ? * and control
# characters; a trailing dot or space), and tul ends with a warning (1). On Linux, x gives
# them back as they were stored, except that ':' becomes '_' (a name never opens a stream).
mkdir -p names/sub
for name in ok.txt CON nul.txt AUX.c COM1.txt lpt1 sub/CON.log 'trail. ' 'x.txt:stream' 'a<b' 'dir. '; do
  printf 'data\n' >"names/$name"
done
code=0
(cd names && "$TUL" a -q ../x.tul .) || code=$?
echo "add: $code"
"$TUL" x -q -o out x.tul
(cd out && find . -type f | LC_ALL=C sort)
