# exit: 0
# An installer is the module followed by the archive; the archive is found behind it.
. "$CASES/common.bash"
make_tree
head -c 5000 /dev/zero | tr '\0' 'M' >module.exe
"$TUL" a -q --sfx module.exe setup.exe src/a.txt
cmp -n 5000 module.exe setup.exe
test -x setup.exe
"$TUL" x -o out setup.exe
cat out/a.txt
