# Environment shared by every wine run of the tests: a private prefix and home inside the
# build tree, no debug noise, no menu entries, no browser engine, fixed locale and time zone,
# and the loader that fits each program. Sourced by wine_session.sh, wine_run.sh and the case
# scripts; WINE_SESSION_DIR names the session folder.
: "${WINE_SESSION_DIR:?WINE_SESSION_DIR must name the session folder}"
# A case may run in a prefix of its own (WINE_PRIVATE_PREFIX), with a wine server of its own.
export WINEPREFIX="${WINE_PRIVATE_PREFIX:-$WINE_SESSION_DIR/prefix}"
export HOME="$WINE_SESSION_DIR/home"
export WINEDEBUG=-all
# A case may add overrides of its own in WINE_EXTRA_OVERRIDES.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;ieframe=d;mscoree=d;mshtml=d${WINE_EXTRA_OVERRIDES:+;$WINE_EXTRA_OVERRIDES}"
# A case may run its programs in another locale (with LOCPATH naming where it was built).
export LC_ALL="${WINE_LOCALE:-C.UTF-8}"
export TZ=UTC
WINE32=/usr/lib/wine/wine
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# A case may run a program as on a machine without a display (WINE_NO_DISPLAY=1). Wine's
# desktop process then runs without one too, so such runs need a private prefix.
if [ -n "${WINE_NO_DISPLAY:-}" ]; then
  unset DISPLAY
elif [ -f "$WINE_SESSION_DIR/display" ]; then
  DISPLAY="$(cat "$WINE_SESSION_DIR/display")"
  export DISPLAY
fi

# The machine a Windows program file $1 is built for: i386, x86-64, or none when $1 is no
# such file (wine's own programs are named without a path, e.g. reg). The PE header starts
# at the offset stored at 0x3c, with the 2-byte machine field after its 4-byte signature.
pe_machine() {
  local offset bytes
  [ -f "$1" ] || { echo none; return; }
  offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  read -r -a bytes < <(od -An -tx1 -j$((offset + 4)) -N2 "$1")
  case "${bytes[1]:-}${bytes[0]:-}" in
    014c) echo i386 ;;
    8664) echo x86-64 ;;
    *) echo none ;;
  esac
}
# The loader for program $1: the 32-bit one for an i386 image, else the 64-bit one (which
# also runs wine's own programs, in the prefix's 64-bit half).
wine_loader() {
  if [ "$(pe_machine "$1")" = i386 ]; then echo "$WINE32"; else echo "$WINE64"; fi
}
# Whether this machine runs wine's 32-bit loader: some kernels run no 32-bit programs.
runs_32bit_programs() { "$WINE32" --version >/dev/null 2>&1; }
# The folder that program $1 finds as ProgramFilesDir: a 32-bit program on 64-bit Windows
# reads the registry's 32-bit view, which names "Program Files (x86)".
program_files_of() {
  if [ "$(pe_machine "$1")" = i386 ]; then echo 'Program Files (x86)'; else echo 'Program Files'; fi
}
