# exit: 0
# A pattern without a separator matches names anywhere; one with a separator the whole path.
. "$CASES/common.bash"
make_tree
"$TUL" a -q -x '*.LOG' -x 'src/sub' x.tul src
"$TUL" l x.tul
