#!/usr/bin/env bash
# Speed and size of tul next to the usual compressors, all measured in one run on the tree
# corpus of bench/make_tree_corpus.sh (a benchmark, not a test).
#
# For each category and for the whole corpus it prints ratio (packed / unpacked bytes),
# compression and decoding speed in MB/s (10^6 bytes of unpacked data per second of CPU
# time, user + system, of the program alone), each the median of RUNS runs with the spread
# (largest minus smallest, in % of the median):
#   tul a -3 / tul t        the default level; every file starts with an empty window
#   tul a -5 -s / tul t     the smallest level, solid
#   gzip -9 / gzip -d       over the tree as one tar stream (tar's own time not counted)
#   libdeflate-gzip -12 / -d, zstd -19 / -d (one thread), xz -9 / -d (one thread): the same
# The whole-corpus rows are the sums over the categories (bytes and CPU seconds), except the
# solid tul archive and the peers' tar of the whole tree, which are packed in one piece when
# WHOLE=1 (slow; by default the sums stand for them).
# Then: stored extraction (`tul x` of a -0 archive against `cp -r`, into tmpfs and onto the
# disk, wall-clock time), peak memory (maximum resident set) of `tul a -5` and `tul x`, and
# time against input size (10 MB, then doubling, to the whole corpus: files in a fixed
# pseudo-random order so that each size holds every category) for `tul a -3`, `tul a -5 -s`
# and `tul t`.
# Usage: bench/speed_bench.sh [CORPUS_DIR] [path/to/tul]
#   CORPUS_DIR defaults to bench/tree-corpus/full (made first when missing); RUNS=3 by default;
#   PARTS=table,extract,memory,scaling chooses what runs; CATEGORIES limits the categories.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${1:-$root/bench/tree-corpus/full}"
tul="${2:-$root/build/native/tul}"
tul="$(cd "$(dirname "$tul")" && pwd)/$(basename "$tul")"
runs="${RUNS:-3}"
parts="${PARTS:-table,extract,memory,scaling}"
whole="${WHOLE:-0}"

if [ ! -d "$corpus" ]; then "$root/bench/make_tree_corpus.sh"; fi
corpus="$(cd "$corpus" && pwd)"
categories="${CATEGORIES:-$(cd "$corpus" && ls -d -- */ | tr -d / | tr '\n' ' ')}"
for tool in gzip libdeflate-gzip zstd xz /usr/bin/time bc; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/bootstrap.sh" >&2; exit 1; }
done

# Scratch: packed files on the disk, the tar streams and the decoders' outputs in tmpfs.
work="$(mktemp -d "${TMPDIR:-/tmp}/tul-speed.XXXXXX")"
shm="$(mktemp -d /dev/shm/tul-speed.XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT

# Runs a command and prints "elapsed cpu maxrss_kib" (CPU = user + system seconds).
measure_once() {
  local stats="$work/time.out"
  /usr/bin/time -o "$stats" -f '%e %U %S %M' "$@" || { echo "failed: $*" >&2; exit 1; }
  awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' "$stats"
}

# median and spread of the numbers on standard input: "median spread%"
median_spread() {
  sort -g | awk '{v[NR] = $1} END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "%.3f %.0f\n", m, (m > 0) ? 100 * (v[NR] - v[1]) / m : 0 }'
}

# Runs "$@" RUNS times, each after the untimed command in $PREP (if set); field 1 elapsed,
# 2 CPU, 3 memory. Prints "median spread%" of field $1.
measure() {
  local field="$1"; shift
  local i
  for ((i = 0; i < runs; i++)); do
    if [ -n "${PREP:-}" ]; then sh -c "$PREP"; fi
    measure_once "$@"
  done | awk -v f="$field" '{print $f}' | median_spread
}

size_of() { find "$@" -type f -printf '%s\n' | awk '{s += $1} END {printf "%d\n", s}'; }

# Packs with sh -c "$2" (which writes $packed) and decodes with sh -c "$3"; records
# "name category bytes packed compress_cpu spread decode_cpu spread" in $work/results.
record() {
  local name="$1" pack="$2" unpack="$3" category="$4" bytes="$5" packed="$6"
  rm -f "$packed"
  local c d
  c=$(PREP="rm -f '$packed'" measure 2 sh -c "$pack")
  d=$(measure 2 sh -c "$unpack")
  echo "$name $category $bytes $(stat -c %s "$packed") $c $d" >>"$work/results"
}

# One category (or the whole tree, "all"): every program, packed and decoded.
measure_tree() {
  local category="$1" dir="$2" solid_only="${3:-0}"
  local bytes
  bytes=$(size_of "$dir")
  local parent base
  parent="$(dirname "$dir")"
  base="$(basename "$dir")"
  if [ "$solid_only" = 0 ]; then
    record "tul-a-3" "cd '$parent' && '$tul' a -q -f -3 '$work/p.tul' '$base'" "'$tul' t -q '$work/p.tul'" \
      "$category" "$bytes" "$work/p.tul"
  fi
  record "tul-a-5-s" "cd '$parent' && '$tul' a -q -f -5 -s '$work/p.tul' '$base'" "'$tul' t -q '$work/p.tul'" \
    "$category" "$bytes" "$work/p.tul"
  tar -C "$parent" -cf "$shm/tree.tar" "$base"
  local tarred="$shm/tree.tar"
  if [ "$solid_only" = 0 ]; then
    record "gzip-9" "gzip -9 -c '$tarred' > '$work/p.gz'" "gzip -d -c '$work/p.gz' > /dev/null" \
      "$category" "$bytes" "$work/p.gz"
    record "libdeflate-12" "libdeflate-gzip -12 -c '$tarred' > '$work/p.gz'" \
      "libdeflate-gzip -d -c '$work/p.gz' > /dev/null" "$category" "$bytes" "$work/p.gz"
  fi
  record "zstd-19" "zstd -q -19 -T1 -c '$tarred' > '$work/p.zst'" "zstd -q -d -c '$work/p.zst' > /dev/null" \
    "$category" "$bytes" "$work/p.zst"
  if [ "$solid_only" = 0 ]; then
    record "xz-9" "xz -9 -T1 -c '$tarred' > '$work/p.xz'" "xz -d -c '$work/p.xz' > /dev/null" \
      "$category" "$bytes" "$work/p.xz"
  fi
  rm -f "$tarred" "$work"/p.*
}

# Prints one table from $work/results for category $1.
print_table() {
  local category="$1"
  echo
  echo "### $category"
  echo "| | ratio | compress MB/s (spread) | decode MB/s (spread) |"
  echo "|---|---|---|---|"
  awk -v cat="$category" '
    BEGIN { label["tul-a-3"] = "`tul a -3` / `tul t`"; label["tul-a-5-s"] = "`tul a -5 -s` / `tul t`";
            label["gzip-9"] = "gzip -9 / gzip -d (tar)"; label["libdeflate-12"] = "libdeflate-gzip -12 / -d (tar)";
            label["zstd-19"] = "zstd -19 / -d (tar)"; label["xz-9"] = "xz -9 / -d (tar)" }
    $2 == cat { printf "| %s | %.3f | %.1f (%s%%) | %.0f (%s%%) |\n", label[$1], $4 / $3,
                $3 / 1e6 / ($5 > 0 ? $5 : 0.001), $6, $3 / 1e6 / ($7 > 0 ? $7 : 0.001), $8 }' "$work/results"
}

# The whole corpus as the sums over the categories, for each program without a row of its own.
add_sums() {
  awk '$2 != "all" { b[$1] += $3; p[$1] += $4; c[$1] += $5; d[$1] += $7;
                     cs[$1] = (cs[$1] > $6 ? cs[$1] : $6); ds[$1] = (ds[$1] > $8 ? ds[$1] : $8) }
       END { for (n in b) printf "%s all %d %d %.3f %d %.3f %d\n", n, b[n], p[n], c[n], cs[n], d[n], ds[n] }' \
    "$work/results" >"$work/sums"
  while read -r line; do
    set -- $line
    grep -q "^$1 all " "$work/results" || echo "$line" >>"$work/results"
  done <"$work/sums"
}

# Goal lines: the default level against gzip -9, the solid level against zstd -19.
print_goals() {
  echo
  echo "Default level against gzip -9 (goal: ratio at most 0.90 of gzip's, compression faster):"
  awk '$1 == "tul-a-3" { r[$2] = $4 / $3; t[$2] = $5 } $1 == "gzip-9" { g[$2] = $4 / $3; u[$2] = $5 }
       END { for (c in r) if (c in g) printf "  %-6s size %.3f of gzip, compression time %.2f of gzip -> %s\n",
             c, r[c] / g[c], t[c] / u[c], (r[c] <= 0.9 * g[c] && t[c] < u[c]) ? "met" : "not met" }' \
    "$work/results" | sort
  echo "Solid level against zstd -19 (goal: smaller on the whole corpus):"
  awk '$1 == "tul-a-5-s" && $2 == "all" { r = $4 } $1 == "zstd-19" && $2 == "all" { z = $4 }
       END { if (z > 0) printf "  all    %d bytes against %d (%.3f) -> %s\n", r, z, r / z, r < z ? "met" : "not met" }' \
    "$work/results"
}

part_table() {
  : >"$work/results"
  local category
  for category in $categories; do
    echo "measuring $category ..." >&2
    measure_tree "$category" "$corpus/$category"
  done
  if [ "$whole" = 1 ]; then
    echo "measuring the whole corpus ..." >&2
    measure_tree all "$corpus" 1
  fi
  add_sums
  echo "## Ratio and speed (CPU time, median of $runs runs)"
  for category in $categories all; do print_table "$category"; done
  print_goals
}

# Wall-clock time of stored extraction into $1, against cp -r of the tree.
extract_into() {
  local where="$1" label="$2" cp_time tul_time
  mkdir -p "$where/out"
  cp_time=$(PREP="rm -rf '$where/out'; mkdir '$where/out'" measure 1 cp -r "$corpus" "$where/out/")
  tul_time=$(PREP="rm -rf '$where/out'; mkdir '$where/out'" measure 1 "$tul" x -q -y -o "$where/out" "$work/stored.tul")
  rm -rf "${where:?}/out"
  set -- $cp_time $tul_time
  printf '| %s | %.3f s (%s%%) | %.3f s (%s%%) | %.2f |\n' "$label" "$1" "$2" "$3" "$4" "$(echo "$3 / $1" | bc -l)"
}

part_extract() {
  (cd "$corpus" && "$tul" a -q -f -0 "$work/stored.tul" .)
  echo
  echo "## Stored extraction of the whole corpus (wall-clock time, median of $runs runs; goal: at most 1.30)"
  echo "| into | cp -r | tul x | tul x / cp |"
  echo "|---|---|---|---|"
  extract_into "$shm" "tmpfs"
  extract_into "$work" "disk"
  rm -f "$work/stored.tul"
}

part_memory() {
  echo
  echo "## Peak memory (maximum resident set, whole corpus)"
  local a5 x
  a5=$(cd "$corpus" && measure_once "$tul" a -q -f -5 -s "$work/m.tul" . | awk '{print $3}')
  mkdir -p "$shm/out"
  x=$(measure_once "$tul" x -q -y -o "$shm/out" "$work/m.tul" | awk '{print $3}')
  rm -rf "$shm/out" "$work/m.tul"
  printf '| tul a -5 -s | %d MiB |\n| tul x | %d MiB |\n' $((a5 / 1024)) $((x / 1024))
}

# Trees of 10 MB, 20 MB, ... up to the whole corpus, linked from it in a fixed mixed order.
part_scaling() {
  local total
  total=$(size_of "$corpus")
  # sort -R with a fixed source of randomness: the same mixed order every time.
  (cd "$corpus" && find . -type f -printf '%s %p\n') | sort -R --random-source=<(yes tul) >"$work/order"
  echo
  echo "## Time against input size (CPU seconds per MB, median of $runs runs; goal: flat)"
  echo "| MB | files | tul a -3 s/MB | tul a -5 -s s/MB | tul t s/MB (of -3) | peak MiB of -5 -s |"
  echo "|---|---|---|---|---|---|"
  local target=10000000
  while :; do
    [ "$target" -lt "$total" ] || target=$total
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    awk -v t="$target" '{ s += $1; print $2; if (s >= t) exit }' "$work/order" >"$work/list"
    # Hard links where the corpus and the scratch folder share a file system, else copies.
    (cd "$corpus" && xargs -d '\n' cp --parents -l -t "$work/tree" <"$work/list" 2>/dev/null ||
      xargs -d '\n' cp --parents -t "$work/tree" <"$work/list")
    local bytes files a3 a5 t3 mem
    bytes=$(size_of "$work/tree")
    files=$(find "$work/tree" -type f | wc -l)
    a3=$(measure 2 sh -c "cd '$work/tree' && '$tul' a -q -f -3 '$work/s3.tul' ." | cut -d' ' -f1)
    t3=$(measure 2 "$tul" t -q "$work/s3.tul" | cut -d' ' -f1)
    a5=$(measure 2 sh -c "cd '$work/tree' && '$tul' a -q -f -5 -s '$work/s5.tul' ." | cut -d' ' -f1)
    mem=$(cd "$work/tree" && measure_once "$tul" a -q -f -5 -s "$work/s5.tul" . | cut -d' ' -f3)
    rm -f "$work/s3.tul" "$work/s5.tul"
    awk -v b="$bytes" -v f="$files" -v a3="$a3" -v a5="$a5" -v t3="$t3" -v m="$mem" \
      'BEGIN { mb = b / 1e6; printf "| %.0f | %d | %.4f | %.4f | %.4f | %d |\n", mb, f, a3 / mb, a5 / mb, t3 / mb, m / 1024 }'
    [ "$target" -lt "$total" ] || break
    target=$((target * 2))
  done
  rm -rf "$work/tree"
}

echo "# tul speed benchmark: $(basename "$corpus") corpus, $(size_of "$corpus") bytes, $runs runs each"
echo "# $("$tul" --version 2>/dev/null | head -n 1); gzip $(gzip --version | head -n 1 | awk '{print $NF}'), zstd $(zstd --version | grep -o 'v[0-9.]*'), xz $(xz --version | head -n 1 | awk '{print $NF}')"
case ",$parts," in *,table,*) part_table ;; esac
case ",$parts," in *,extract,*) part_extract ;; esac
case ",$parts," in *,memory,*) part_memory ;; esac
case ",$parts," in *,scaling,*) part_scaling ;; esac
