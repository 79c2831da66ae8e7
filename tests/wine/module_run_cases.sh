#!/usr/bin/env bash
# The module's runs end to end under wine, beyond the dialog itself:
# - every archive of a table extracts through the module (appended to it, run with -s)
#   into the same tree, with the same exit code, as through tul.exe x;
# - Cancel in the middle of a large file: exit code 255 and the partial file gone;
# - the destination's disk filling up in the middle of a file: exit code 5, the partial
#   file gone (a small tmpfs mounted for the case);
# - a destination the module may not write to: the elevated copy is started, meets the
#   same refusal, says so and does not re-launch again; both copies end with its code (1);
# - a destination only the elevated copy gets to write to (it does not probe; the mount is
#   made writable while it asks for the password): its exit code is the first copy's too,
#   3 for damaged data and 255 for a cancelled password prompt;
# - a rich-edit library planted beside the installer is never loaded.
# The cases that mount a file system need root; without it they are skipped. PARTS "parity"
# runs the first case alone (for a module whose other runs another build covers).
# Usage: module_run_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE SHOT_DIR PLANTED_DLL [all|parity]
#        (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
shots="$4"
planted="$5"
parts="${6:-all}"
. "$here/wine_env.sh"
mkdir -p "$shots"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/run_cases.XXXXXX")"
mounts=()
cleanup() {
  for mount in "${mounts[@]}"; do umount "$mount" 2>/dev/null || true; done
  chmod -R u+w "$scratch"
  rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"
. "$here/dialog_helpers.sh"
# The module's caption when the archive has no script.
caption="Pakmor self-extracting archive"

# Mounts a tmpfs of $2 at folder $1 (options in $3); false when this system does not let us.
mount_small() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2${3:+,$3}" tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}
# Runs installer $1 silently into folder $2 (further arguments passed on); the exit code in
# $code. Errors leave the summary box and Close mode, which are answered here.
run_silent() {
  local program="$1" into="$2"
  shift 2
  start_installer . "$program" -s "-d$(winpath "$scratch/$into")" "$@"
  for _ in $(seq 1 600); do
    kill -0 "$installer" 2>/dev/null || break
    if drive wait Error 100; then
      drive press Error 1
      drive gone Error 5000 || true
      drive wait "$caption" 5000 && drive press "$caption" 1
    fi
  done
  finish
}

# ---- The same archives through tul.exe x and through the module -------------------------

mkdir -p payload/docs payload/empty "payload/n$(printf '\xc3\xa4')me"
printf 'read me\n' >payload/readme.txt
head -c 300000 /dev/urandom >payload/docs/random.bin
seq 1 20000 >payload/docs/numbers.txt
printf 'umlaut\n' >"payload/n$(printf '\xc3\xa4')me/file.txt"
(cd payload && run "$tul" a -q --sfx "$module" ../setup.exe .)
(cd payload && run "$tul" a -q -0 ../stored.tul .)
(cd payload && run "$tul" a -q -5 -s ../solid.tul .)
(cd payload && run "$tul" a -q -p secret ../encrypted.tul .)
(cd payload && run "$tul" a -q -p secret --encrypt-headers ../headers.tul .)
cp "$here/data/read_only_from_linux.tul" linux.tul
cp solid.tul damaged.tul
python3 - damaged.tul <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[1], "wb").write(data)
PY

# archive, password ("" for none)
parity_table=(
  "stored.tul "
  "solid.tul "
  "encrypted.tul secret"
  "headers.tul secret"
  "linux.tul "
  "damaged.tul "
)
for row in "${parity_table[@]}"; do
  read -r archive password <<<"$row"
  name="${archive%.tul}"
  secret=()
  [ -n "${password:-}" ] && secret=("-p$password")
  tul_code=0
  run "$tul" x -q -y -o "by_tul_$name" "${secret[@]}" "$archive" >/dev/null 2>&1 || tul_code=$?
  cat "$module" "$archive" >"$name.exe"
  run_silent "$scratch/$name.exe" "by_module_$name" "${secret[@]}"
  [ "$code" = "$tul_code" ] || fail "$archive: the module ended with $code, tul.exe x with $tul_code"
  mkdir -p "by_tul_$name" "by_module_$name"
  diff -r "by_tul_$name" "by_module_$name" >/dev/null || fail "$archive: the module's tree differs from tul.exe x's"
done
[ -s by_module_stored/docs/random.bin ] || fail "the parity runs extracted nothing"
if [ "$parts" = parity ]; then
  report_failures "parity runs"
  exit 0
fi

# ---- Cancel in the middle of a large file -------------------------------------------------

mkdir -p large
truncate -s 3G large/huge.bin
(cd large && run "$tul" a -q -1 --sfx "$module" ../large.exe .)
start_installer cancel_run "$scratch/large.exe" -s2 -dinto
drive wait "$caption" 20000 || fail "no dialog for the large file"
for _ in $(seq 1 200); do
  [ -s cancel_run/into/huge.bin ] && break
  sleep 0.05
done
[ -s cancel_run/into/huge.bin ] || fail "the large file was not being written"
drive press "$caption" 2
finish
[ "$code" = 255 ] || fail "Cancel in the middle of a file ended with $code, not 255"
[ ! -e cancel_run/into/huge.bin ] || fail "Cancel left the partial file behind"

# ---- Mounted file systems: a full disk, a destination the module may not write to --------

if mount_small small 512k; then
  mkdir -p big
  head -c 2000000 /dev/urandom >big/big.bin
  (cd big && run "$tul" a -q -0 --sfx "$module" ../big.exe .)
  run_silent "$scratch/big.exe" small/into
  [ "$code" = 5 ] || fail "a full disk ended with $code, not 5"
  [ ! -e small/into/big.bin ] || fail "a full disk left the partial file behind"

  mount_small locked 64k ro
  start . -s2 "-d$(winpath "$scratch/locked/app")"
  if drive wait Error 30000; then
    box="$(drive text Error 65535 | tr '\n' ' ')"
    case "$box" in
      *'locked\app" folder is not accessible'*) ;;
      *) fail "the elevated copy's box says: $box" ;;
    esac
    shot elevated_copy_refused
    drive press Error 1
    drive gone Error 5000 || true
    # An elevated copy that re-launched again would bring no box but another copy.
    ! drive wait Error 3000 || fail "a second refusal box: the elevated copy re-launched itself"
  else
    fail "no box from the elevated copy"
  fi
  finish
  [ "$code" = 1 ] || fail "the copy that re-launched itself ended with $code, not the elevated copy's 1"

  (cd payload && run "$tul" a -q -p secret ../guarded.tul .)
  python3 - guarded.tul <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[1], "wb").write(data)
PY
  cat "$module" guarded.tul >guarded.exe
  # answer at the elevated copy's password prompt, expected exit code of both copies
  for row in "secret 3" "cancel 255"; do
    read -r answer expected <<<"$row"
    mount_small "guarded_$answer" 4m
    mkdir "guarded_$answer/app"
    mount -o remount,ro "$scratch/guarded_$answer"
    start_installer . "$scratch/guarded.exe" -s "-d$(winpath "$scratch/guarded_$answer/app")" \
      "-log$(winpath "$scratch/guarded_$answer.log")"
    if drive wait "Enter password" 30000; then
      mount -o remount,rw "$scratch/guarded_$answer"
      if [ "$answer" = cancel ]; then
        drive press "Enter password" 2
      else
        drive settext "Enter password" 101 "$answer"
        drive press "Enter password" 1
        drive wait Error 30000 && drive press Error 1
        drive gone Error 5000 || true
        drive wait "$caption" 5000 && drive press "$caption" 1
      fi
    else
      fail "$answer: no password prompt from the elevated copy"
    fi
    finish
    [ "$code" = "$expected" ] || fail "$answer: the first copy ended with $code, not the elevated copy's $expected"
    [ "$(grep -c "Ended with exit code $expected" "guarded_$answer.log")" = 2 ] ||
      fail "$answer: the log does not show both copies ending with $expected"
  done
else
  echo "SKIP: the full-disk and elevation cases need to mount a tmpfs (root)"
fi

# ---- A planted library --------------------------------------------------------------------

mkdir -p planted
cp "$planted" planted/riched20.dll
cp setup.exe planted/setup.exe
# Wine prefers its own libraries; this run prefers a file of the name, as Windows does.
(cd planted && WINE_EXTRA_OVERRIDES="riched20=n,b" timeout 120 "$here/wine_run.sh" setup.exe -s -dinto) ||
  fail "the installer beside a planted library ended with $?"
[ ! -e planted/planted_library_loaded ] || fail "the planted riched20.dll was loaded"
[ -s planted/into/readme.txt ] || fail "the installer beside a planted library extracted nothing"

report_failures "run cases"
