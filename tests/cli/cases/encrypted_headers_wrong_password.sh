# exit: 3
# A wrong password for encrypted headers is reported with the archive's name; nothing is
# listed.
. "$CASES/common.bash"
make_tree
"$TUL" a -q --encrypt-headers -p right x.tul src
"$TUL" l -p wrong x.tul
