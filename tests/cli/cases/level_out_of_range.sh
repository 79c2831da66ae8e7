# exit: 7
"$TUL" a -7 x.tul src
