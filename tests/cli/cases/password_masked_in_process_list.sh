# exit: 6
# A password given with -p is masked in tul's command line as the system shows it to
# others. tul opens the archive, here a named pipe, only after it has read its arguments;
# opening the pipe's other end waits for that, so the command line is looked at afterwards.
mkfifo pipe
"$TUL" t -p 'Zq8-unmistakable' pipe &
pid=$!
exec 3>pipe
tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's|^[^ ]*/tul |tul |'
echo
exec 3>&-
wait "$pid"
