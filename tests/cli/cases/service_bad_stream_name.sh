# exit: 3
# A stream name that does not start with ':' ends t and x with 3, on this system as on
# Windows (there is no message for it); nothing is written for it.
. "$CASES/common.bash"
make_service_archive x.tul - s1
"$TUL" t x.tul || echo "t ended with $?"
"$TUL" x -o out x.tul || { code=$?; ls out; exit $code; }
