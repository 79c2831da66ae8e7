#!/usr/bin/env bash
# Packed sizes of every level, per kind of data, and whether a higher level ever packs larger
# (a benchmark, not a test). For each category it packs with `tul a` at -1 .. -5 and at
# -5 --ppm off and prints the sizes, the CPU time (user + system) of -5 and two goals:
#   monotone   each level packs no larger than the one below it
#   model      -5 packs at most 0.5 % larger than -5 --ppm off (the context model is chosen
#              per chunk only where it wins)
# Categories: each file of the corpus of bench/make_corpus.sh (one file a category), then each
# folder of the tree corpus of bench/make_tree_corpus.sh, packed file by file and solid (-s).
# The last line says whether every goal held.
# Usage: bench/level_sizes.sh [CORPUS_DIR] [TREE_CORPUS_DIR] [path/to/tul]
#   CORPUS_DIR defaults to bench/corpus, TREE_CORPUS_DIR to bench/tree-corpus/full (each made
#   first when missing; "-" leaves one out). CATEGORIES limits the categories by name (e.g.
#   "audio.wav audio"); SOLID=0 leaves the solid tree rows out.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${1:-$root/bench/corpus}"
tree="${2:-$root/bench/tree-corpus/full}"
tul="${3:-$root/build/native/tul}"
tul="$(cd "$(dirname "$tul")" && pwd)/$(basename "$tul")"
solid="${SOLID:-1}"
# The tolerance of the model goal, in parts per thousand.
model_slack_permille=5

if [ "$corpus" != - ] && [ ! -d "$corpus" ]; then "$root/bench/make_corpus.sh" >&2; fi
if [ "$tree" != - ] && [ ! -d "$tree" ]; then "$root/bench/make_tree_corpus.sh" >&2; fi
command -v /usr/bin/time >/dev/null || { echo "missing /usr/bin/time: run scripts/bootstrap.sh" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tul-levels.XXXXXX")"
trap 'rm -rf "$work"' EXIT

wanted() { [ -z "${CATEGORIES:-}" ] || [[ " $CATEGORIES " == *" $1 "* ]]; }

# Packs $2 (a file or folder inside folder $1) with the options that follow; prints
# "packed_bytes cpu_seconds".
pack() {
  local dir="$1" what="$2"; shift 2
  (cd "$dir" && /usr/bin/time -o "$work/time" -f '%U %S' "$tul" a -q -f "$@" "$work/p.tul" "$what") ||
    { echo "failed: tul a $* $what" >&2; exit 1; }
  echo "$(stat -c %s "$work/p.tul") $(awk '{printf "%.2f", $1 + $2}' "$work/time")"
  rm -f "$work/p.tul"
}

# One row: category $1, the thing to pack $3 inside folder $2, extra options after.
row() {
  local name="$1" dir="$2" what="$3"; shift 3
  echo "packing $name ..." >&2
  local sizes="" level result cpu5=""
  for level in 1 2 3 4 5; do
    result=$(pack "$dir" "$what" "-$level" "$@")
    sizes="$sizes ${result% *}"
    [ "$level" = 5 ] && cpu5="${result#* }"
  done
  result=$(pack "$dir" "$what" -5 --ppm off "$@")
  echo "$name $sizes ${result% *} $cpu5" >>"$work/rows"
}

: >"$work/rows"
if [ "$corpus" != - ]; then
  for file in "$corpus"/*.bin "$corpus"/*.txt "$corpus"/*.ppm "$corpus"/*.wav; do
    [ -f "$file" ] || continue
    wanted "$(basename "$file")" && row "$(basename "$file")" "$corpus" "$(basename "$file")"
  done
fi
if [ "$tree" != - ]; then
  for dir in "$tree"/*/; do
    category="$(basename "$dir")"
    wanted "$category" || continue
    row "tree/$category" "$tree" "$category"
    [ "$solid" = 1 ] && row "tree/$category -s" "$tree" "$category" -s
  done
fi

echo "# packed bytes per level: $("$tul" --version 2>/dev/null | head -n 1)"
echo "| category | -1 | -2 | -3 | -4 | -5 | -5 --ppm off | -5 / off | -5 CPU s | monotone | model |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
awk -v slack="$model_slack_permille" '
  { name = $1; f = 2; if ($2 == "-s") { name = name " -s"; f = 3 }
    for (i = 1; i <= 6; i++) s[i] = $(f + i - 1); cpu = $(f + 6)
    mono = "yes"; for (i = 2; i <= 5; i++) if (s[i] > s[i - 1]) mono = "NO (-" i " > -" i - 1 ")"
    model = (s[5] * 1000 <= s[6] * (1000 + slack)) ? "yes" : "NO"
    if (mono != "yes" || model != "yes") failed++
    printf "| %s | %d | %d | %d | %d | %d | %d | %.4f | %s | %s | %s |\n",
           name, s[1], s[2], s[3], s[4], s[5], s[6], s[5] / s[6], cpu, mono, model }
  END { printf "\ngoals: %s\n", failed ? failed " categories miss a goal" : "all met" }' "$work/rows"
