# exit: 7
"$TUL" z x.tul
