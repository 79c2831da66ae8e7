# exit: 7
"$TUL"
