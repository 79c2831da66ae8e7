# exit: 0
# Password options that cannot be carried out: each ends with code 7 before anything is
# written.
. "$CASES/common.bash"
make_tree
try() {
  "$TUL" "$@" || echo "exit $?"
}
try a --encrypt-headers x.tul src
try a --old-crypt x.tul src
try a -p one -P x.tul src
try a -p '' x.tul src
try a -p "$(printf '%0128d' 0)" x.tul src
try a -Pvalue x.tul src
try x x.tul -p
ls
