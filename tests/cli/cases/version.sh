# exit: 0
"$TUL" --version
