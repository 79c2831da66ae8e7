# exit: 0
# A translated module is the module, the message block in the file's code page and a NUL;
# a module that is translated already, or an existing output without -f, is refused.
printf 'MZ a module\n' >module.exe
printf 'codepage=1252\n28968711="Schließen"\n# 077e53df="commented out"\n3478d231="120*110"\n' >de.txt
"$TUL" translate -q module.exe de.txt out.exe
od -An -c out.exe | tr -s ' ' | sed 's/^ //'
"$TUL" translate -q out.exe de.txt again.exe || echo "exit $?"
"$TUL" translate -q module.exe de.txt out.exe || echo "exit $?"
"$TUL" translate -q -f module.exe de.txt out.exe && echo replaced
"$TUL" translation-template template.txt
grep -c '^[0-9a-f]\{8\}=""$' template.txt
grep -A1 '^# STARTDLG: Install$' template.txt
grep -A1 '^# Close$' template.txt
