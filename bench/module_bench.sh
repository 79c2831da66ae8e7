#!/usr/bin/env bash
# Extraction through the module next to tul.exe x on the same archive, both under wine64 in
# one run (a benchmark, not a test): the module's dialog pumps window messages while it
# extracts, which must not cost it speed. The archive (default level, about SIZE_MB of
# source files, text and random data) is appended to the module and run with -s2, so the
# dialog is shown and pumped as in a real installation; -s runs without a window. Each
# command runs five times; the median and the spread of its CPU time are printed.
# Usage: bench/module_bench.sh [SIZE_MB]   (after scripts/build.sh win64)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size_mb="${1:-200}"
build="$root/build/win64"
work="$(mktemp -d "${TMPDIR:-/tmp}/module-bench.XXXXXX")"
export WINE_SESSION_DIR="$work/wine"
"$root/tests/wine/wine_session.sh" start >/dev/null
trap '"$root/tests/wine/wine_session.sh" stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
run() { "$root/tests/wine/wine_run.sh" "$@"; }

# A mixed tree: the project's sources over and over (text), and random data.
mkdir -p "$work/src"
copies=$((size_mb / 4))
for i in $(seq 1 "$copies"); do
  mkdir -p "$work/src/text$i"
  (cd "$root" && git ls-files -z -- '*.cpp' '*.h' '*.md' | xargs -0 cat | head -c $((3 * 1024 * 1024))) \
    >"$work/src/text$i/sources.txt"
  head -c $((1024 * 1024)) /dev/urandom >"$work/src/text$i/random.bin"
done
(cd "$work/src" && run "$build/tul.exe" a -q ../bench.tul .)
cat "$build/sfx.exe" "$work/bench.tul" >"$work/setup.exe"
input_mb=$(du -sm "$work/src" | cut -f1)

# Prints "median spread" of the CPU seconds (user and system) of five runs of the command,
# each into a fresh folder. CPU time, unlike the clock, hardly depends on what else the
# machine is doing.
measure() {
  local times=()
  for _ in 1 2 3 4 5; do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    (cd "$work/out" && /usr/bin/time -f "%U %S" -o "$work/time" "$@") >/dev/null 2>&1 || true
    times+=("$(awk '{print $1 + $2}' "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR]=$1} END {printf "%.2f %.2f\n", t[3], t[5]-t[1]}'
}

read -r tul_median tul_spread < <(measure "$root/tests/wine/wine_run.sh" "$build/tul.exe" x -q -y -o . "$work/bench.tul")
read -r module_median module_spread < <(measure "$root/tests/wine/wine_run.sh" "$work/setup.exe" -s2 -d.)
read -r hidden_median hidden_spread < <(measure "$root/tests/wine/wine_run.sh" "$work/setup.exe" -s -d.)
echo "Extraction of $input_mb MB ($(du -m "$work/bench.tul" | cut -f1) MB packed) under wine64, CPU seconds, median of 5 (spread):"
printf '  %-22s %7s s (%s)  %6.1f MB/s\n' "tul.exe x" "$tul_median" "$tul_spread" "$(echo "$input_mb / $tul_median" | bc -l)"
printf '  %-22s %7s s (%s)  %6.1f MB/s\n' "module -s2" "$module_median" "$module_spread" "$(echo "$input_mb / $module_median" | bc -l)"
printf '  %-22s %7s s (%s)  %6.1f MB/s\n' "module -s (no window)" "$hidden_median" "$hidden_spread" "$(echo "$input_mb / $hidden_median" | bc -l)"
printf '  module / tul.exe x:    %.3f\n' "$(echo "$module_median / $tul_median" | bc -l)"
