# exit: 1
# A translation with a malformed line, an unknown key, a repeated key and a bad size is
# refused and nothing is written; untranslated texts are listed as notes.
printf 'MZ a module\n' >module.exe
cat >broken.txt <<'TEXT'
codepage=1252
# a comment
28968711="Schließen"
28968711="Zu"
00000000="nobody asks for this"
3478d231="120x110"
bad line
TEXT
"$TUL" translate module.exe broken.txt out.exe 2>&1 | grep -v 'not translated' || true
"$TUL" translate module.exe broken.txt out.exe 2>&1 | grep -c 'not translated (stays English)'
[ ! -e out.exe ]
exit 1
