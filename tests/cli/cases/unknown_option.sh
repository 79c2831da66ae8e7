# exit: 7
# -y belongs to x, not to a.
"$TUL" a -y x.tul src
