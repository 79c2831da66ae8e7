#!/usr/bin/env bash
# Volume sets and NTFS service blocks with the Windows programs under wine:
# - tul.exe splits archives with -v over a range of sizes (cuts inside headers, inside data
#   and between blocks; solid and encrypted too) and extracts every set;
# - an installer split into volumes extracts itself from all of them; with a volume
#   missing it asks for it: a typed name is used, and Cancel logs the absent volume, shows
#   the summary box and stays open in Close mode (all answered through the dialog driver),
#   ends with code 3 and leaves no partial file;
# - streams and descriptors of a hand-built archive: wine keeps a stream as a file named
#   "target:stream", which must hold the stream's bytes while the target keeps its time and
#   its read-only attribute; bad stream names end with code 3; SetFileSecurity's answer is
#   turned into the exit code (wine keeps no descriptor, so only that can be seen); damaged
#   blocks and a stream name without ':' end t and x with 3.
# Usage: volume_and_stream_cases.sh TUL_EXE MODULE_EXE UI_DRIVER_EXE [SHOT_DIR]   (WINE_SESSION_DIR set)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
SHOT_DIR="${4:-}"
# shellcheck source=case_common.bash
. "$here/case_common.bash"
. "$here/wine_env.sh"
drive() { run "$driver" "$@" 2>/dev/null | tr -d '\r'; }

mkdir -p src/sub
seq 1 2000 >src/numbers.txt
printf 'small\n' >src/a.txt
printf 'second\n' >src/sub/b.txt

# tul.exe writes and reads volume sets.
split_and_extract() {
  local size="$1"
  shift
  rm -rf vols out
  mkdir vols
  run "$tul" a -q -f "$@" -v "$size" vols/x.part1.tul src >/dev/null || fail "tul.exe a -v $size $* ended with $?"
  [ -z "$(find vols -type f -size +"$size"c)" ] || fail "a volume of -v $size $* is too large"
  run "$tul" x -q -p pw -o out vols/x.part1.tul >/dev/null || fail "tul.exe x of -v $size $* ended with $?"
  diff -r src out/src >/dev/null || fail "the set of -v $size $* gives another tree"
}
for size in $(seq 236 4 268); do split_and_extract "$size" -0; done
run "$tul" l vols/x.part1.tul | grep -q "^Volume: vols.x.part2.tul" || fail "tul.exe l does not follow the volumes"
split_and_extract 400 -3 -s -p pw --encrypt-headers
split_and_extract 300 -0 -p pw --volume-names counted
[ -f vols/x.part1.t00 ] || fail "the counted scheme gave other names: $(ls vols)"

# An installer in volumes: the module finds the volumes beside its own file.
module_size=$(stat -c %s "$module")
rm -rf vols && mkdir vols
run "$tul" a -q --sfx "$module" -0 -v $((module_size + 3000)) vols/setup.exe src >/dev/null ||
  fail "tul.exe a --sfx -v ended with $?"
[ -f vols/setup.part1.exe ] && [ -f vols/setup.part2.tul ] || fail "the installer's volumes are missing: $(ls vols)"
mkdir installed
(cd installed && run ../vols/setup.part1.exe -s) || fail "the installer in volumes ended with $?"
diff -r src installed/src || fail "the installer in volumes gives another tree"
# Without its second volume the installer asks for it (ASKNEXTVOL). A name typed there is
# used for the retry; Cancel ends the extraction: the log names the absent volume, the
# summary box (answered by the driver) reports damaged files and the exit code is 3.
mv vols/setup.part2.tul vols/kept.tul
shots="${SHOT_DIR:-$scratch}"
mkdir -p "$shots"
start_dialog="Pakmor self-extracting archive"
prompt="Next volume is required"
for answer in typed cancel; do
  mkdir "incomplete_$answer"
  (
    code=0
    cd "incomplete_$answer" && run ../vols/setup.part1.exe -s || code=$?
    echo "$code" >"../incomplete_$answer.code"
  ) &
  installer=$!
  if drive wait "$prompt" 30000; then
    drive text "$prompt" 101 | grep -q 'setup.part2.tul$' || fail "the prompt does not name the missing volume"
    if [ "$answer" = typed ]; then
      sleep 0.5
      import -window root -display "$DISPLAY" "$shots/next_volume_dialog.png"
      drive settext "$prompt" 101 "Z:${scratch//\//\\}\\vols\\kept.tul"
      drive press "$prompt" 1
    else
      drive press "$prompt" 2
    fi
  else
    fail "no next-volume prompt for a missing volume"
  fi
  if [ "$answer" = cancel ]; then
    if drive wait Error 30000; then
      drive text Error 65535 | grep -q "installation files are corrupt" || fail "the summary box says something else"
      drive press Error 1
      drive gone Error 5000 || true
      drive text "$start_dialog" 103 | grep -q "The required volume is absent" || fail "the log does not name the missing volume"
      drive press "$start_dialog" 1
    else
      fail "no summary box for a missing volume"
    fi
  fi
  wait "$installer"
  code="$(cat "incomplete_$answer.code")"
  if [ "$answer" = typed ]; then
    [ "$code" = 0 ] || fail "the installer with its second volume named by hand ended with $code"
    diff -r src incomplete_typed/src >/dev/null || fail "the installer with a typed volume name gives another tree"
  else
    [ "$code" = 3 ] || fail "the installer without its second volume ended with $code, not 3"
    [ ! -e incomplete_cancel/src/numbers.txt ] || fail "the installer left a partial file"
  fi
done

# Streams and descriptors.
# Self-relative descriptors: owner and group Administrators (S-1-5-32-544) with no access
# list, which the system takes; and one without owner or group, which it refuses.
owned=010004801400000014000000000000000000000001020000000000052000000020020000
unowned=0100048000000000000000000000000000000000
python3 "$here/make_service_archive.py" streams.tul - ":s1" ":zwei"
run "$tul" l streams.tul | grep -q "stream :zwei" || fail "tul.exe l does not show the stored streams"
code=0
run "$tul" x -q -o out1 streams.tul || code=$?
[ "$(cat "out1/host.txt:s1")" = "data of :s1" ] || fail "the stream :s1 was not written"
[ "$(cat "out1/host.txt:zwei")" = "data of :zwei" ] || fail "the stream :zwei was not written"
[ "$(stat -c %Y out1/host.txt)" = "$(date -u -d '2025-04-12 09:25:04' +%s)" ] || fail "the target's time changed"
stat -c %A out1/host.txt | grep -q w && fail "the target lost its read-only attribute"
[ "$code" = 0 ] || fail "streams ended with $code, not 0"

# Wine turns a descriptor it takes into permission bits, so only the exit code is compared.
python3 "$here/make_service_archive.py" owned.tul "$owned" ":s1"
code=0
run "$tul" x -q -o out4 owned.tul || code=$?
[ "$code" = 0 ] || fail "a descriptor the system takes ended with $code, not 0"

python3 "$here/make_service_archive.py" bad_names.tul - "s1" ":..\\..\\escaped"
code=0
run "$tul" x -q -o out2 bad_names.tul || code=$?
[ "$code" = 3 ] || fail "a stream name without ':' ended with $code, not 3"
[ -f "out2/host.txt:escaped" ] || fail "a stream name with parent folders was not kept beside its target"
[ ! -e escaped ] && [ ! -e out2/escaped ] || fail "a stream name reached outside its target"
[ "$(ls out2 | wc -l)" = 2 ] || fail "unexpected files: $(ls out2)"

# A damaged descriptor, a damaged stream and a stream name without ':' end t and x alike
# with 3, as tul does on Linux, which checks the blocks without applying them.
described=0100048064657363726970746f72  # 01 00 04 80, then "descriptor"
damage() {
  local offset
  offset=$(grep -abo "$2" "$1" | head -n 1 | cut -d: -f1)
  printf '#' | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}
python3 "$here/make_service_archive.py" damaged_acl.tul "$described"
damage damaged_acl.tul descriptor
python3 "$here/make_service_archive.py" damaged_stream.tul - ":s1"
damage damaged_stream.tul "data of :s1"
python3 "$here/make_service_archive.py" unnamed_stream.tul - "s1"
for archive in damaged_acl damaged_stream unnamed_stream; do
  code=0
  run "$tul" t -q "$archive.tul" >/dev/null 2>&1 || code=$?
  [ "$code" = 3 ] || fail "tul.exe t of $archive.tul ended with $code, not 3"
  code=0
  run "$tul" x -q -o "out_$archive" "$archive.tul" >/dev/null 2>&1 || code=$?
  [ "$code" = 3 ] || fail "tul.exe x of $archive.tul ended with $code, not 3"
  [ "$(ls "out_$archive")" = host.txt ] || fail "$archive.tul gave unexpected files: $(ls "out_$archive")"
done

for descriptor in "$unowned" ff00; do
  python3 "$here/make_service_archive.py" refused.tul "$descriptor" ":s1"
  code=0
  rm -rf out3
  run "$tul" x -q -o out3 refused.tul || code=$?
  [ "$code" = 1 ] || fail "a descriptor SetFileSecurity refuses ($descriptor) ended with $code, not 1"
  [ "$(cat "out3/host.txt:s1")" = "data of :s1" ] || fail "a refused descriptor stopped the stream after it"
done
echo "all volume and stream cases passed"
