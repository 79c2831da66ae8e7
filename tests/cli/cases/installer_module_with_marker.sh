# exit: 2
# A module that carries the marker itself would hide the archive behind it.
. "$CASES/common.bash"
make_tree
{ head -c 100 /dev/zero; printf 'Tul!\032\007\000'; head -c 100 /dev/zero; } >module.exe
"$TUL" a -q --sfx module.exe setup.exe src/a.txt || code=$?
test ! -e setup.exe
ls
exit "$code"
