# exit: 7
"$TUL" a -5 x.tul src
