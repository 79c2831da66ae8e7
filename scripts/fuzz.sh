#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/fuzz_*.cpp) with clang and the sanitizers in
# build/fuzz and runs them. New inputs go to build/fuzz/corpus/<name>; the saved corpus in
# tests/fuzz/corpus/<name> seeds every run. A crash stops the script with a failure and
# leaves the input in build/fuzz/artifacts/: copy it into the saved corpus once fixed.
# Usage: scripts/fuzz.sh short            about 30 seconds of fuzzing in total, shared by the
#                                         targets (less after a long build), after each target
#                                         has run the saved corpus once (about a minute in all)
#        scripts/fuzz.sh long [seconds]   each target for that long (default 600)
#        scripts/fuzz.sh list             the target names
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
mode="${1:-short}"
short_total=30
short_budget=60  # seconds for build and run together in short mode
min_share=5

targets=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  name="$(basename "$source" .cpp)"
  targets+=("${name#fuzz_}")
done

case "$mode" in
  list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  short | long) ;;
  *) echo "usage: scripts/fuzz.sh short | long [seconds] | list" >&2; exit 2 ;;
esac
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

started=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DTUL_FUZZ=ON -DTUL_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz_targets
built=$(( SECONDS - started ))

if [ "$mode" = short ]; then
  total=$short_total
  [ $(( built + total )) -gt "$short_budget" ] && total=$(( short_budget - built ))
  share=$(( total / ${#targets[@]} ))
  [ "$share" -lt "$min_share" ] && share=$min_share
else
  share="${2:-600}"
fi

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  seeds="$root/tests/fuzz/corpus/$target"
  work="$build/corpus/$target"
  mkdir -p "$work"
  corpora=("$work")
  [ -d "$seeds" ] && corpora+=("$seeds")
  echo "== fuzz_$target for ${share}s"
  # -rss_limit_mb and -timeout turn runaway memory or time into findings; -jobs is not used
  # so the two cores stay shared with the rest of the build.
  if ! "$build/fuzz_$target" -max_total_time="$share" -timeout=10 -rss_limit_mb=1024 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "${corpora[@]}" >"$build/fuzz_$target.log" 2>&1; then
    tail -n 60 "$build/fuzz_$target.log" >&2
    echo "fuzz: fuzz_$target found a crash; input in $build/artifacts/ (log: $build/fuzz_$target.log)" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/fuzz_$target.log" | tail -n 2 || true
done
echo "fuzz: all targets ran without a finding"
