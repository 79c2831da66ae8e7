#!/usr/bin/env bash
# Extraction speed of tul next to its peers, measured in the same run (a benchmark, not a
# test). Each case runs RUNS times (default 5); the median and the spread (lowest-highest)
# are printed, of the CPU time (user + system, steady on a shared machine) and of the wall
# time.
#   1. Stored: an archive (-0) of SIZE_MB (default 1024: four large files and 200 small ones)
#      extracted with `tul x`, against `cp -r` of the same tree, once onto the disk that holds
#      the input and once into tmpfs (/dev/shm). On one disk cp lets the kernel copy the file
#      (copy_file_range): the bytes never reach cp. Into tmpfs, another file system, cp
#      reads and writes like any program. tul must read the bytes to check their CRC.
#   2. Encrypted: 1,000 small files (default level), extracted plain, encrypted with one salt
#      per archive and encrypted with a salt per file (the default), into tmpfs; and listed
#      plain and with encrypted headers (--encrypt-headers) under both salt scopes.
# Files stay in the page cache, and every run starts after a sync: what the steps before it
# wrote (the archives, the last output) is not written back to the disk while it is timed.
# Onto the disk, cp's in-kernel copy moves each byte once; tul reads it into its buffer for
# the CRC and writes it from there, two copies: that, not per-file costs, is why tul takes
# more of cp's CPU time there than into tmpfs, where cp also reads and writes. Letting the
# kernel copy for tul too and running the CRC over the output read back (so it checks what
# the file holds) measured no faster: on ext4 the kernel copies each page as well, and the
# read-back is the second copy; a mapped read-back cost more in page-table work than it saved.
# Usage: bench/extract_bench.sh [path/to/tul] [SIZE_MB] [RUNS]
# TUL_WRITER=path/to/tul makes the archives with another tul (one that knows --salt) than
# the one measured.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tul="${1:-$root/build/native/tul}"
# The archives are made from inside the work folder, so a relative path would not resolve.
tul="$(cd "$(dirname "$tul")" && pwd)/$(basename "$tul")"
writer="${TUL_WRITER:-$tul}"
writer="$(cd "$(dirname "$writer")" && pwd)/$(basename "$writer")"
size_mb="${2:-1024}"
runs="${3:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tul-bench.XXXXXX")"
memory="$(mktemp -d /dev/shm/tul-bench.XXXXXX)"
trap 'rm -rf "$work" "$memory"' EXIT

mkdir -p "$work/src/small"
# Four files of incompressible data (storing does not care) and a tree of small ones.
for i in 1 2 3 4; do
  head -c $((size_mb * 1024 * 1024 / 4)) /dev/urandom >"$work/src/big$i.bin"
done
for i in $(seq 1 200); do head -c 4096 /dev/urandom >"$work/src/small/f$i.bin"; done
# 1,000 small files of text (the project's own sources, cut at varying places).
mkdir -p "$work/many"
(cd "$root" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 cat) >"$work/text"
text_size=$(stat -c %s "$work/text")
for i in $(seq 1 1000); do
  dd if="$work/text" of="$work/many/f$i.txt" bs=64K iflag=skip_bytes,count_bytes status=none \
    skip=$(((i * 7919) % (text_size - 8192))) count=$((1024 + (i * 37) % 6000))
done

# measure COMMAND...: "wall user system" in seconds, to the microsecond (GNU time rounds to
# hundredths, too coarse for the small-file cases).
measure() {
  python3 - "$@" <<'PYTHON'
import resource, subprocess, sys, time
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.monotonic() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{wall:.6f} {after.ru_utime - before.ru_utime:.6f} {after.ru_stime - before.ru_stime:.6f}")
PYTHON
}

# run_case LABEL TARGET COMMAND...: runs COMMAND `runs` times, each into an emptied TARGET
# (a folder, or "-" for none), and prints the medians and spreads; keeps the CPU median in
# cpu[LABEL].
declare -A cpu
run_case() {
  local label="$1" target="$2"
  shift 2
  local times=() walls=()
  for _ in $(seq 1 "$runs"); do
    if [ "$target" != - ]; then rm -rf "$target" && mkdir -p "$target"; fi
    # Whatever earlier steps left for the disk to write is written now, not during the run.
    sync
    local wall user system
    read -r wall user system < <(measure "$@")
    times+=("$(echo "$user + $system" | bc)")
    walls+=("$wall")
  done
  local sorted_cpu sorted_wall
  sorted_cpu=$(printf '%s\n' "${times[@]}" | sort -g)
  sorted_wall=$(printf '%s\n' "${walls[@]}" | sort -g)
  local median_cpu median_wall
  median_cpu=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted_cpu")
  median_wall=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted_wall")
  printf '  %-44s cpu %7.3f s (%.3f-%.3f)   wall %7.3f s (%.3f-%.3f)\n' "$label" "$median_cpu" \
    "$(head -1 <<<"$sorted_cpu")" "$(tail -1 <<<"$sorted_cpu")" "$median_wall" \
    "$(head -1 <<<"$sorted_wall")" "$(tail -1 <<<"$sorted_wall")"
  cpu[$label]=$median_cpu
}

ratio() {
  local value
  value=$(echo "${cpu[$1]} / ${cpu[$2]}" | bc -l)
  printf '  %-44s %.2f (goal: at most %s)\n' "$1 / $2" "$value" "$3"
}

(cd "$work" && "$writer" a -q -0 "$work/stored.tul" src)
(cd "$work" && "$writer" a -q "$work/plain.tul" many)
(cd "$work" && "$writer" a -q -p benchpass --salt per-archive "$work/shared.tul" many)
(cd "$work" && "$writer" a -q -p benchpass "$work/own.tul" many)
(cd "$work" && "$writer" a -q -p benchpass --encrypt-headers --salt per-archive "$work/shared-hp.tul" many)
(cd "$work" && "$writer" a -q -p benchpass --encrypt-headers "$work/own-hp.tul" many)

echo "Stored extraction, ${size_mb} MiB (median of $runs; CPU time is user + system):"
run_case "cp -r, onto the disk" "$work/out" cp -r "$work/src" "$work/out/"
run_case "tul x, onto the disk" "$work/out" "$tul" x -q -y -o "$work/out" "$work/stored.tul"
run_case "cp -r, into tmpfs" "$memory/out" cp -r "$work/src" "$memory/out/"
run_case "tul x, into tmpfs" "$memory/out" "$tul" x -q -y -o "$memory/out" "$work/stored.tul"
rm -rf "$work/out" "$memory/out"
ratio "tul x, onto the disk" "cp -r, onto the disk" 1.30
ratio "tul x, into tmpfs" "cp -r, into tmpfs" 1.30

echo "1,000 small files (median of $runs):"
run_case "tul x, plain" "$memory/out" "$tul" x -q -y -o "$memory/out" "$work/plain.tul"
run_case "tul x, encrypted, salt per archive" "$memory/out" \
  "$tul" x -q -y -p benchpass -o "$memory/out" "$work/shared.tul"
run_case "tul x, encrypted, salt per file" "$memory/out" \
  "$tul" x -q -y -p benchpass -o "$memory/out" "$work/own.tul"
run_case "tul l, plain" - "$tul" l "$work/plain.tul"
run_case "tul l, headers encrypted, salt per archive" - "$tul" l -p benchpass "$work/shared-hp.tul"
run_case "tul l, headers encrypted, salt per file" - "$tul" l -p benchpass "$work/own-hp.tul"
rm -rf "$memory/out"
ratio "tul x, encrypted, salt per archive" "tul x, plain" 1.15
ratio "tul x, encrypted, salt per file" "tul x, plain" "1.15, not a goal of this scope"
ratio "tul l, headers encrypted, salt per archive" "tul l, plain" 1.50
ratio "tul l, headers encrypted, salt per file" "tul l, plain" "1.50, not a goal of this scope"
