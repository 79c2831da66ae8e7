#!/usr/bin/env bash
# Runs one Windows program of the tests under wine in the session's prefix, with the 32-bit or
# the 64-bit loader as the program's file asks, and passes its exit code through. Wine's own
# noise on stderr is dropped; the program's output is kept.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
"$(wine_loader "$1")" "$@" </dev/null
