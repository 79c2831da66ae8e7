# exit: 6
# A password given with -p is masked in tul's command line as the system shows it to
# others. tul opens the archive, here a named pipe, only after it has read its arguments;
# opening the pipe's other end waits for that, so the command line is looked at afterwards.
mkfifo pipe
"$TUL" t -p 'Zq8-unmistakable' pipe &
pid=$!
# Should tul end without opening the pipe, this opens it in its place, so that the case goes
# on (and fails) instead of waiting for ever.
(tail --pid="$pid" -f /dev/null; exec 4<>pipe) >/dev/null 2>&1 &
exec 3>pipe
tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's|^[^ ]*/tul |tul |'
echo
exec 3>&-
code=0
wait "$pid" || code=$?
wait
exit "$code"
