# exit: 7
# Security descriptors and alternate data streams exist only on Windows: on this system
# --ntfs is refused before anything is written.
printf 'x\n' >a.txt
"$TUL" a --ntfs x.tul a.txt || { code=$?; test ! -e x.tul; exit $code; }
