# exit: 7
"$TUL" x -y -n x.tul
