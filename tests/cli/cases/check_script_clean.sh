# exit: 0
# A script the module reads as written: nothing to report, with or without the archive.
. "$CASES/common.bash"
make_tree
printf 'Title=Demo\r\nPath=Demo\r\nSavePath\r\nText\r\n{\r\nWelcome.\r\n}\r\nSetup=a.txt\r\nShortcut=D,a.txt,,A,A\r\n' >script.txt
"$TUL" a -q --script script.txt x.tul src/a.txt
"$TUL" check-script script.txt
"$TUL" check-script -q script.txt x.tul
