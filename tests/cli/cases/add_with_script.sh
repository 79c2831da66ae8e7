# exit: 7
# --script stores the script like --comment, after checking it against the files being
# added: the findings are shown, the archive is made, and the exit code is a warning (1).
# --comment and --script together are a command-line error (7).
. "$CASES/common.bash"
make_tree
printf 'Title=Demo\r\nSetup=missing.exe\r\n' >script.txt
code=0
"$TUL" a -q --script script.txt x.tul src || code=$?
echo "add: $code"
"$TUL" c x.tul
"$TUL" a -q -f --comment script.txt --script script.txt y.tul src
