# exit: 3
# A security descriptor whose data fails its check ends t and x with 3, on this system as on
# Windows (there is no message for it); only Windows would then have set it.
. "$CASES/common.bash"
make_service_archive x.tul 0100048064657363726970746f72  # 01 00 04 80, then "descriptor"
damage_text x.tul descriptor
"$TUL" t x.tul || echo "t ended with $?"
"$TUL" x -o out x.tul || { code=$?; ls out; exit $code; }
