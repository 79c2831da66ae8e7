# exit: 6
printf 'just text, no marker\n' >text.tul
"$TUL" t text.tul
