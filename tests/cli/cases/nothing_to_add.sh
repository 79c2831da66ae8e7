# exit: 1
"$TUL" a x.tul nowhere || code=$?
test ! -e x.tul
exit "$code"
