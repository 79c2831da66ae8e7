# exit: 1
# A script with an unknown command, ignored lines, a command inside a Text block, an
# unclosed licence, and Setup programs that the archive does and does not hold.
. "$CASES/common.bash"
make_tree
printf 'Titel=Demo\r\n Path=Demo\r\nSilent =1\r\nSetup=setup.exe /s\r\nSetup=a.txt\r\nText\r\n{\r\nPress Install=go\r\nPath=Inside\r\n}\r\nLicense=Terms\r\nline one\r\n' >script.txt
"$TUL" a -q --comment script.txt x.tul src/a.txt
"$TUL" check-script script.txt && exit 9
echo "without an archive: $?"
"$TUL" check-script script.txt x.tul
