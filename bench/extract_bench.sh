#!/usr/bin/env bash
# Extraction speed of tul next to cp, measured in the same run (a benchmark, not a test):
#   1. a stored archive of SIZE_MB (default 1024) extracted with `tul x`, against `cp -r` of
#      the same files;
#   2. the same archive encrypted (-p), against the unencrypted extraction. Each of its 204
#      files has its own salt, so the extraction derives 204 keys besides decrypting.
# Each command runs three times; the best time counts. Files stay in the page cache, so the
# figures compare the programs' own work, not the disk.
# Usage: bench/extract_bench.sh [path/to/tul] [SIZE_MB]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tul="${1:-$root/build/native/tul}"
# The archives are made from inside the work folder, so a relative path would not resolve.
tul="$(cd "$(dirname "$tul")" && pwd)/$(basename "$tul")"
size_mb="${2:-1024}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tul-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src"
# Four files of incompressible data (storing does not care) and a tree of small ones.
for i in 1 2 3 4; do
  head -c $((size_mb * 1024 * 1024 / 4)) /dev/urandom >"$work/src/big$i.bin"
done
mkdir -p "$work/src/small"
for i in $(seq 1 200); do head -c 4096 /dev/urandom >"$work/src/small/f$i.bin"; done

best_of_three() {
  local best=""
  for _ in 1 2 3; do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    local t
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

(cd "$work" && "$tul" a -q -0 "$work/plain.tul" src)
(cd "$work" && "$tul" a -q -0 -p benchpass "$work/secret.tul" src)

t_cp=$(best_of_three cp -r "$work/src" "$work/out/")
t_plain=$(best_of_three "$tul" x -q -y -o "$work/out" "$work/plain.tul")
t_secret=$(best_of_three "$tul" x -q -y -p benchpass -o "$work/out" "$work/secret.tul")

printf '%-34s %8s s\n' "cp -r (${size_mb} MiB)" "$t_cp" "tul x, stored" "$t_plain" "tul x, stored + encrypted" "$t_secret"
printf 'tul x / cp:            %.2f (goal: at most 1.30)\n' "$(echo "$t_plain / $t_cp" | bc -l)"
printf 'encrypted / plain:     %.2f (goal: at most 1.15)\n' "$(echo "$t_secret / $t_plain" | bc -l)"
