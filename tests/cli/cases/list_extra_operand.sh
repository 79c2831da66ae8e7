# exit: 7
"$TUL" l x.tul more
