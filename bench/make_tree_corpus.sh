#!/usr/bin/env bash
# Assembles the tree corpus of bench/speed_bench.sh in bench/tree-corpus/ (not committed): six
# folders of files as Debian packages ship them, each file kept whole and in its own place,
# so that a tree packs as a real installer's files do (every file starts with an empty
# window unless the archive is solid):
#   exe/    Windows DLLs and EXEs of wine (PE code and resources)
#   text/   English prose: the fortune cookie files and the Python documentation's sources
#   csrc/   C sources, many small files: the kernel's and the C library's headers, then
#           Boost's headers
#   photo/  photographs and wallpapers as shipped: JPEG and PNG of three sets of desktop
#           backgrounds
#   audio/  PCM WAV sound samples of a few games and the sound icons
#   app/    an application's installed tree: git (programs, scripts, templates, manuals)
# Files are taken in sorted order of their path until a category holds its budget, so the
# same packages always give the same corpus. About 170 MB in all; --small takes an eighth
# of each budget, for quick runs.
# Packages are fetched with apt-get download and unpacked with dpkg-deb -x into
# bench/tree-corpus/packages/; nothing is installed.
# Usage: bench/make_tree_corpus.sh [--small]   (prints the corpus folder last)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scale=1
corpus="$root/bench/tree-corpus/full"
if [ "${1:-}" = "--small" ]; then
  scale=8
  corpus="$root/bench/tree-corpus/small"
fi
work="$root/bench/tree-corpus/packages"
mkdir -p "$work"

# Downloads (once) and unpacks (once) a package into $work/<name>/.
unpack() {
  local name="$1"
  if ! ls "$work/${name}"_*.deb >/dev/null 2>&1; then
    (cd "$work" && apt-get download "$name" >/dev/null 2>&1) || { echo "cannot download $name" >&2; exit 1; }
  fi
  if [ ! -d "$work/$name" ]; then
    dpkg-deb -x "$(ls "$work/${name}"_*.deb | head -n 1)" "$work/$name.part"
    mv "$work/$name.part" "$work/$name"
  fi
}

# Copies the files named on standard input (paths under $work, one a line) into category
# $1, each under its path inside its package, until the category holds $2 bytes. Names that
# differ from an earlier one only in letter case are left out (an archive for Windows holds
# one of them). Reads its whole input, so the producer is never cut off.
take_files() {
  local dest="$corpus/$1" budget=$(( $2 / scale ))
  mkdir -p "$dest"
  xargs -d '\n' stat -c '%s %n' | awk -v budget="$budget" -v prefix="$work/" \
    '{ size = $1; sub(/^[0-9]+ /, ""); if (total >= budget || seen[tolower($0)]++) next
       print substr($0, length(prefix) + 1); total += size }' |
    (cd "$work" && xargs -d '\n' cp --parents -t "$dest")
}

MB=1000000
rm -rf "$corpus"

unpack libwine
find "$work/libwine" -type f -path '*x86_64-windows*' \( -name '*.dll' -o -name '*.exe' \) | sort |
  take_files exe $((40 * MB))

unpack fortunes
unpack python3.11-doc
{
  find "$work/fortunes/usr/share/games/fortunes" -type f ! -name '*.dat' ! -name '*.u8' | sort
  find "$work/python3.11-doc" -type f -path '*_sources*' -name '*.txt' | sort
} | take_files text $((20 * MB))

unpack linux-libc-dev
unpack libc6-dev
unpack libboost1.74-dev
{
  find "$work/linux-libc-dev" "$work/libc6-dev" -type f -name '*.h' | sort
  find "$work/libboost1.74-dev" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.ipp' \) | sort
} | take_files csrc $((30 * MB))

unpack desktop-base
unpack gnome-backgrounds
unpack mate-backgrounds
find "$work/desktop-base" "$work/gnome-backgrounds" "$work/mate-backgrounds" -type f \( -name '*.jpg' -o -name '*.png' \) | sort |
  take_files photo $((30 * MB))

unpack sound-icons
unpack alsa-utils
unpack frozen-bubble-data
unpack pingus-data
unpack scorched3d-data
unpack tuxpaint-data
unpack lbreakout2-data
find "$work/sound-icons" "$work/alsa-utils" "$work/frozen-bubble-data" "$work/pingus-data" \
  "$work/scorched3d-data" "$work/tuxpaint-data" "$work/lbreakout2-data" -type f -name '*.wav' | sort | take_files audio $((25 * MB))

unpack git
find "$work/git" -type f | sort | take_files app $((35 * MB))

for category in exe text csrc photo audio app; do
  printf '%-6s %6d files %12d bytes\n' "$category" "$(find "$corpus/$category" -type f | wc -l)" \
    "$(find "$corpus/$category" -type f -printf '%s\n' | awk '{s += $1} END {print s}')"
done
echo "$corpus"
