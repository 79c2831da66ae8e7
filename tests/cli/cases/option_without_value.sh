# exit: 7
"$TUL" a x.tul src -x
