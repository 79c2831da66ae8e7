#!/usr/bin/env bash
# Installs what is missing, builds all targets and runs every test: the native unit and CLI
# tests after a short fuzzing run, then the Windows tests under wine for build/win32 (the
# i686 unit tests and every suite of the module users get) and for build/win64 (the x86_64
# unit tests and the x86_64 module's parity runs), each in its own wine session. Prints
# how long each phase took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bootstrap.sh"

# Runs the command after $1 as phase $1 and prints its time.
phase() {
  local name="$1" start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}
phase "build" "$root/scripts/build.sh" all
if [ -x "$root/scripts/fuzz.sh" ]; then
  phase "fuzzing (short run)" "$root/scripts/fuzz.sh" short
fi
phase "native tests" ctest --test-dir "$root/build/native" --output-on-failure
# The i686 phase comes before the x86_64 one: on a kernel without 32-bit support it is one
# skipped test, and the x86_64 phase then carries every module suite.
phase "Windows i686 tests under wine" ctest --test-dir "$root/build/win32" --output-on-failure
phase "Windows x86_64 tests under wine" ctest --test-dir "$root/build/win64" --output-on-failure
