# exit: 1
# A link to a file is stored as that file; a link to a folder is not followed.
mkdir -p tree/real
printf 'data\n' >tree/real/file.txt
ln -s real/file.txt tree/file-link.txt
ln -s real tree/folder-link
"$TUL" a -q x.tul tree || code=$?
"$TUL" l x.tul | sed -n '3,$p' | sed '$d' | awk '{print $2, $NF}'
exit "$code"
