#!/usr/bin/env bash
# Starts (start) or ends (stop) the wine session of a test run: an Xvfb display, the prefix
# (created once, with its 32-bit half where this machine runs 32-bit programs, and reused)
# and a persistent wineserver. Ends only what it started.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "${WINE_SESSION_DIR:?}"
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"

start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$WINE_SESSION_DIR/xvfb.log" 2>&1 </dev/null &
    echo $! >"$WINE_SESSION_DIR/xvfb.pid"
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { echo ":$n" >"$WINE_SESSION_DIR/display"; return 0; }
      sleep 0.1
    done
    kill "$(cat "$WINE_SESSION_DIR/xvfb.pid")" 2>/dev/null || true
  done
  echo "wine_session: no free X display" >&2
  return 1
}

# Whether the prefix has the system folders named (system32, syswow64), each with its kernel32.
prefix_has() {
  local half
  for half in "$@"; do
    [ -f "$WINEPREFIX/drive_c/windows/$half/kernel32.dll" ] || return 1
  done
}

case "${1:-}" in
  start)
    start_display
    DISPLAY="$(cat "$WINE_SESSION_DIR/display")"
    export DISPLAY
    mkdir -p "$HOME"
    # Where this machine runs 32-bit programs, the prefix needs its 32-bit half (syswow64) as
    # well; one made before the 32-bit loader was installed lacks it and is made again.
    halves=(system32)
    runs_32bit_programs && halves+=(syswow64)
    if [ ! -f "$WINE_SESSION_DIR/prefix.ready" ] || ! prefix_has "${halves[@]}"; then
      rm -rf "$WINEPREFIX" "$WINE_SESSION_DIR/prefix.ready"
      # With the 32-bit loader at hand, the 64-bit boot fills syswow64 too.
      "$WINE64" wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1 </dev/null || true
      prefix_has "${halves[@]}" || { echo "wine_session: prefix creation failed (${halves[*]})" >&2; exit 1; }
      touch "$WINE_SESSION_DIR/prefix.ready"
      # Let the first boot's server and services end before the session's own server starts:
      # a second boot while they are still going down leaves two service managers in the
      # prefix and no COM service.
      timeout 60 "$WINESERVER" -w </dev/null || true
    fi
    # An already running server (left by wineboot) refuses -p; it stays until stop anyway.
    setsid "$WINESERVER" -p >"$WINE_SESSION_DIR/wineserver.log" 2>&1 </dev/null || true
    # Bring wine's own services up now, with output to a file: started later by a test, they
    # would inherit CTest's output pipe and keep CTest waiting until the session ends.
    "$WINE64" wineboot >>"$WINE_SESSION_DIR/wineboot.log" 2>&1 </dev/null || true
    echo "wine session ready on $DISPLAY"
    ;;
  stop)
    "$WINESERVER" -k >/dev/null 2>&1 </dev/null || true
    if [ -f "$WINE_SESSION_DIR/xvfb.pid" ]; then
      kill "$(cat "$WINE_SESSION_DIR/xvfb.pid")" 2>/dev/null || true
      rm -f "$WINE_SESSION_DIR/xvfb.pid" "$WINE_SESSION_DIR/display"
    fi
    echo "wine session ended"
    ;;
  *)
    echo "usage: wine_session.sh start|stop" >&2
    exit 2
    ;;
esac
