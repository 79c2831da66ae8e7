#!/usr/bin/env bash
# Runs tul's command-line cases. Each case is cases/NAME.sh with a line "# exit: N" (the
# exit code the script must end with) and cases/NAME.out (its expected standard output and
# standard error, merged). A case runs in a fresh scratch folder, with standard input not a
# terminal, in UTC and a UTF-8 locale, and finds tul in $TUL, its own folder in $CASES and
# the source tree in $SOURCE_ROOT.
# Usage: run_cli_tests.sh TUL_BINARY [NAME...]
# With UPDATE=1 the output of each case that ends with the right code becomes its new
# expected output (review the change before committing it).
set -u
tul="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift
here="$(cd "$(dirname "$0")" && pwd)"
cases="$here/cases"
source_root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for script in "$cases"/*.sh; do names+=("$(basename "$script" .sh)"); done
fi

failed=0
for name in "${names[@]}"; do
  script="$cases/$name.sh"
  expected_code="$(sed -n 's/^# exit: *\([0-9]*\).*/\1/p' "$script")"
  work="$scratch/$name"
  mkdir -p "$work"
  actual="$(cd "$work" && TUL="$tul" CASES="$cases" SOURCE_ROOT="$source_root" TZ=UTC \
    LC_ALL=C.UTF-8 bash -e "$script" </dev/null 2>&1)"
  code=$?
  if [ "$code" != "$expected_code" ]; then
    echo "FAIL $name: exit code $code, expected $expected_code"
    echo "$actual" | sed 's/^/    /'
    failed=$((failed + 1))
  elif [ "${UPDATE:-0}" = 1 ]; then
    printf '%s\n' "$actual" >"$cases/$name.out"
    echo "new  $name"
  elif ! diff -u "$cases/$name.out" <(printf '%s\n' "$actual") >"$work.diff"; then
    echo "FAIL $name: output differs"
    sed 's/^/    /' "$work.diff"
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
done
echo "${#names[@]} cases, $failed failed"
[ "$failed" -eq 0 ]
