# exit: 0
# The help text starts with the usage lines.
"$TUL" --help | head -4
