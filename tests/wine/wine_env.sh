# Environment shared by every wine64 run of the tests: a private prefix and home inside the
# build tree, no debug noise, no menu entries, no browser engine, fixed locale and time zone.
# Sourced by wine_session.sh and wine_run.sh; WINE_SESSION_DIR names the session folder.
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
