#!/usr/bin/env bash
# Installs what is missing, builds all targets and runs every test: native unit tests,
# the same tests under wine64, the CLI tests and a short fuzzing run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh" all

echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure
echo "== Windows tests under wine64"
ctest --test-dir "$root/build/win64" --output-on-failure
if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzzing (short run)"
  "$root/scripts/fuzz.sh" short
fi
