# exit: 255
# Encrypted headers and no password, without a terminal to ask on: tul says how to give one
# and ends as cancelled.
. "$CASES/common.bash"
make_tree
"$TUL" a -q --encrypt-headers -p right x.tul src
"$TUL" x -o out x.tul
