#!/usr/bin/env bash
# Runs one Windows program of the tests under wine64 in the session's prefix and passes its
# exit code through. Wine's own noise on stderr is dropped; the program's output is kept.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
"$WINE64" "$@" </dev/null
