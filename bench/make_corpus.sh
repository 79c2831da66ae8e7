#!/usr/bin/env bash
# Assembles the corpus of the compression benchmark in bench/corpus/ (not committed) from
# files of Debian packages, one file per kind of data:
#   exe.bin     Windows DLLs and EXEs of wine, joined
#   text.txt    English prose: the fortune cookie files, joined
#   source.txt  Python and C source code of the Python standard library and the C headers
#   image.ppm   part of a desktop wallpaper of desktop-base, converted from PNG to PPM by netpbm
#   audio.wav   the sound samples of alsa-utils and sound-icons, joined
# Packages are fetched with apt-get download and unpacked with dpkg-deb -x; nothing is
# installed except netpbm (for the conversion), through scripts/bootstrap.sh.
# Usage: bench/make_corpus.sh   (again: rebuilds the corpus from the downloaded packages)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="$root/bench/corpus"
work="$corpus/packages"
mkdir -p "$work"

if ! command -v pngtopnm >/dev/null; then
  "$root/scripts/bootstrap.sh"
fi

# Downloads (once) and unpacks a package into $work/<name>/.
unpack() {
  local name="$1"
  if ! ls "$work/${name}"_*.deb >/dev/null 2>&1; then
    (cd "$work" && apt-get download "$name" >/dev/null 2>&1)
  fi
  rm -rf "${work:?}/$name"
  dpkg-deb -x "$(ls "$work/${name}"_*.deb | head -n 1)" "$work/$name"
}

# Joins the files given on standard input (one path a line, sorted) into $1 until it holds
# at least $2 bytes. Reads its whole input, so the producer is never cut off.
join_files() {
  local out="$1" budget="$2"
  : > "$out"
  while IFS= read -r file; do
    if [ "$(stat -c %s "$out")" -lt "$budget" ]; then cat "$file" >> "$out"; fi
  done
}

MiB=1048576

# Executables: wine's own DLLs and EXEs, the same files a Windows installer ships.
unpack libwine
find "$work/libwine" -path '*x86_64-windows*' \( -name '*.dll' -o -name '*.exe' \) -size +64k |
  sort | join_files "$corpus/exe.bin" $((6 * MiB))

# Text: the fortune cookie collection (English prose, quotes and jokes).
unpack fortunes
find "$work/fortunes/usr/share/games/fortunes" -type f ! -name '*.dat' ! -name '*.u8' | sort |
  join_files "$corpus/text.txt" $((4 * MiB))

# Source code: the Python standard library, then C headers.
unpack libpython3.11-stdlib
unpack linux-libc-dev
{
  find "$work/libpython3.11-stdlib" -name '*.py' -type f | sort
  find "$work/linux-libc-dev" -name '*.h' -type f | sort
} | join_files "$corpus/source.txt" $((4 * MiB))

# Image: the largest PNG wallpaper, as a raw PPM (8-bit RGB).
unpack desktop-base
png="$(find "$work/desktop-base" -name '*.png' -printf '%s %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)"
# The top 800 rows (about 4 MiB) keep the benchmark short.
pngtopnm -mix "$png" | pamcut -top 0 -height 800 > "$corpus/image.ppm"

# Audio: 16-bit PCM WAV samples.
unpack alsa-utils
unpack sound-icons
{
  find "$work/alsa-utils" -name '*.wav' -type f | sort
  find "$work/sound-icons" -name '*.wav' -type f | sort
} | join_files "$corpus/audio.wav" $((4 * MiB))

ls -l "$corpus"/*.bin "$corpus"/*.txt "$corpus"/*.ppm "$corpus"/*.wav
