# exit: 6
"$TUL" l missing.tul
