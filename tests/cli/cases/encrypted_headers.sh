# exit: 0
# Encrypted headers: no file name or comment text is in the archive in clear; with the
# password the listing, the comment and the extraction work.
. "$CASES/common.bash"
make_tree
printf 'Setup script\n' >script.txt
"$TUL" a -q --encrypt-headers --comment script.txt -p pw x.tul src
for text in a.txt b.txt run.log 'Setup script'; do
  if grep -q -a -F "$text" x.tul; then echo "$text is readable"; fi
done
"$TUL" l -p pw x.tul
"$TUL" c -p pw x.tul
"$TUL" x -q -p pw -o out x.tul
diff -r src out/src
