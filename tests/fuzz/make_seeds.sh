#!/usr/bin/env bash
# Writes seed inputs for the fuzz targets from what tul itself writes, so that fuzzing starts
# where real archives go rather than from random bytes:
#   archive     archives of small files of every kind (text, x86 code, audio, images, noise,
#               repeats, an empty file and folder, a name outside ASCII) at each level -0 .. -5;
#               solid; with the context model at several orders; encrypted with both salt
#               scopes, the older key scheme, encrypted headers and a wrong password; volume
#               sets (each volume alone, as the target reads one file); with a comment, a
#               script and access times; and the field-by-field archives of tests/wine
#               (service blocks, special names, a read-only entry). Each also with one byte
#               more, since the target tests inputs of odd length and extracts even ones.
#   lz_decoder  the packed data of the unencrypted archives' entries (tests/fuzz/seed_streams.py)
#   ppm_model   the data of entries that start a context model (tests/fuzz/seed_streams.py)
#   filter_vm   the compressor's filter records over transformed ranges (filter_seed_writer)
# The names target takes no archive data and gets no seeds here.
# Needs the native build (scripts/build.sh native: tul and filter_seed_writer) and python3.
# Usage: tests/fuzz/make_seeds.sh [FOLDER]   (default build/seeds): writes FOLDER/<target>/.
# Only seeds that add coverage belong in the saved corpus; with the fuzz build (scripts/fuzz.sh)
#   build/fuzz/fuzz_<target> -merge=1 -timeout=1 MERGED_COPY_OF_CORPUS FOLDER/<target>
# keeps those, leaving out any that takes over a second.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mkdir -p "${1:-$root/build/seeds}" && cd "${1:-$root/build/seeds}" && pwd)"
tul="$root/build/native/tul"
filter_writer="$root/build/native/filter_seed_writer"
for tool in "$tul" "$filter_writer"; do
  [ -x "$tool" ] || { echo "make_seeds: $tool is missing: run scripts/build.sh native" >&2; exit 1; }
done
# A fixed time for every input, so that the unencrypted archives come out the same each run.
input_time="2024-05-06 07:08:09"
password=fuzz  # the password the archive target gives

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out/archive" "$out/lz_decoder" "$out/ppm_model" "$out/filter_vm"
mkdir -p "$out/archive" "$out/lz_decoder" "$out/ppm_model" "$out/filter_vm" "$work/in" "$work/made"
python3 "$root/tests/fuzz/seed_inputs.py" "$work/in"
printf 'A comment stored with the archive.\r\nSecond line: \xc3\xa4\xc3\xb6\xc3\xbc\r\n' >"$work/comment.txt"
printf 'Title=Seed\r\nPath=Seed\r\nOverwrite=1\r\nSilent=1\r\nSetup=setup.exe\r\nText\r\n{\r\nInstalls the seed.\r\n}\r\n' \
  >"$work/script.txt"
find "$work/in" -exec touch -d "$input_time" {} +

# Packs the inputs named after "--" (relative to the input folder) into made/NAME.tul with
# the options before it. Volume sets keep every volume.
pack() {
  local name="$1" options=()
  shift
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  (cd "$work/in" && "$tul" a -q "${options[@]}" "$work/made/$name.tul" "$@" >/dev/null)
}

kinds=(notes.txt prog.elf setup.exe tone.wav click.wav pic.bmp pic.ppm pic.tga noise.bin sub/deeper/repeat.txt)
for level in 0 1 2 3 4 5; do
  pack "tree-$level" "-$level" -- .
  [ "$level" = 0 ] && continue
  for kind in "${kinds[@]}"; do pack "$(basename "$kind")-$level" "-$level" -- "$kind"; done
done
pack solid-1 -s -1 -- .
pack solid-3 -s -3 -- .
pack solid-5 -s -5 -- .
pack solid-texts -s -3 -- notes.txt readme.txt sub
pack ppm-tree --ppm on -5 -- .
pack ppm-auto --ppm auto -3 -- .
pack ppm-off --ppm off -5 -- notes.txt prog.elf
pack ppm-notes --ppm on -3 -- notes.txt
pack ppm-solid-texts --ppm on -s -5 -- notes.txt readme.txt
pack ppm-order-2 --ppm on --ppm-order 2 --ppm-memory 1 -- notes.txt
pack ppm-order-16 --ppm on --ppm-order 16 --ppm-memory 2 -- readme.txt
pack ppm-order-64 --ppm on --ppm-order 64 --ppm-memory 4 -- notes.txt
pack ppm-mixed --ppm on -s -3 -- notes.txt prog.elf tone.wav
pack crypt-stored -0 -p "$password" -- notes.txt sub
pack crypt -3 -p "$password" -- notes.txt prog.elf sub
pack crypt-salt-file -3 -p "$password" --salt per-file -- notes.txt readme.txt
pack crypt-salt-archive -3 -p "$password" --salt per-archive -- notes.txt readme.txt
pack crypt-solid -s -5 -p "$password" -- notes.txt prog.elf tone.wav
pack crypt-ppm --ppm on -p "$password" -- notes.txt
pack crypt-old -3 -p "$password" --old-crypt -- notes.txt sub
pack crypt-headers -3 -p "$password" --encrypt-headers -- notes.txt sub
pack crypt-headers-stored -0 -p "$password" --encrypt-headers -- readme.txt
pack crypt-headers-solid -s -3 -p "$password" --encrypt-headers --comment "$work/comment.txt" -- notes.txt pic.bmp
pack crypt-wrong -3 -p other -- notes.txt
pack crypt-headers-wrong -3 -p other --encrypt-headers -- notes.txt
pack comment -3 --comment "$work/comment.txt" -- readme.txt
pack comment-stored -0 --comment "$work/comment.txt" -- readme.txt
pack script -5 --script "$work/script.txt" -- setup.exe
pack atime -3 --atime -- notes.txt sub
pack volumes-stored -0 -v 1k -- notes.txt prog.elf sub
pack volumes -3 -v 1k --volume-names numbered -- .
pack volumes-counted -3 -v 1k --volume-names counted -- notes.txt tone.wav
pack volumes-solid -s -5 -v 1k -- .
pack volumes-crypt -3 -v 1k -p "$password" --encrypt-headers -- notes.txt prog.elf
pack volumes-comment -0 -v 1k --comment "$work/comment.txt" -- notes.txt

# The field-by-field archives of the Windows cases (see tests/wine/volume_and_stream_cases.sh
# and special_names_cases.sh), and the read-only entry written on Linux.
wine="$root/tests/wine"
owned=010004801400000014000000000000000000000001020000000000052000000020020000
python3 "$wine/make_service_archive.py" "$work/made/streams.tul" - ":s1" ":zwei"
python3 "$wine/make_service_archive.py" "$work/made/owned.tul" "$owned" ":s1"
python3 "$wine/make_service_archive.py" "$work/made/bad-streams.tul" - "s1" ":..\\..\\escaped"
python3 "$wine/make_service_archive.py" "$work/made/refused.tul" ff00 ":s1"
python3 "$wine/make_special_names_archive.py" "$work/made/special.tul" ok.txt CON nul.txt AUX.c 'sub\CON.log' \
  'trail. ' 'x.txt:stream' '..\up.txt' 'c:\abs.txt' after.txt
python3 "$wine/make_special_names_archive.py" "$work/made/same-names.tul" a.txt a.txt sub 'sub\a.txt' 'A.TXT'
cp "$wine/data/read_only_from_linux.tul" "$work/made/read-only.tul"
# An archive behind other bytes, as behind the module (the reader then searches the marker).
{ printf 'MZ'; head -c 510 /dev/zero; cat "$work/made/tree-3.tul"; } >"$work/made/behind-stub.bin"

for archive in "$work/made"/*; do
  name="$(basename "$archive")"
  cp "$archive" "$out/archive/$name"
  { cat "$archive"; printf '\0'; } >"$out/archive/$name+1"
done
# Streams of the archives read as one file: no encryption, no volumes.
plain=()
for archive in "$work/made"/*.tul; do
  case "$(basename "$archive")" in crypt* | volumes*) ;; *) plain+=("$archive") ;; esac
done
python3 "$root/tests/fuzz/seed_streams.py" "$out/lz_decoder" "$out/ppm_model" "${plain[@]}"
"$filter_writer" "$out/filter_vm"
for target in archive lz_decoder ppm_model filter_vm; do
  echo "$target: $(find "$out/$target" -type f | wc -l) seeds in ${out#"$root"/}/$target"
done
