# exit: 7
"$TUL" a -s -0 x.tul src
