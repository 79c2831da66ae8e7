#!/usr/bin/env bash
# Translated installers under wine: tul.exe writes a German and a Hebrew module from the
# shipped translation files; the German start dialog, its replace prompt and its message
# box show the German texts, and the dialog is larger by the file's percentages; the Hebrew
# dialogs have the mirrored (right-to-left) layout. Screenshots of both start dialogs.
# Usage: module_translation_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE SHOT_DIR TRANSLATIONS_DIR
#        (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
shots="$4"
translations="$5"
. "$here/wine_env.sh"
mkdir -p "$shots"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/translation_cases.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
. "$here/dialog_helpers.sh"
# The dialogs' texts are in the translation's code page; the driver prints their bytes.
german() { iconv -f CP1252 -t UTF-8; }
hebrew() { iconv -f CP1255 -t UTF-8; }
english_caption="Pakmor self-extracting archive"
german_caption="Pakmor selbstentpackendes Archiv"

cp "$translations/german.txt" "$translations/hebrew.txt" .
run "$tul" translate -q "$module" german.txt german_module.exe || fail "tul translate german.txt failed"
run "$tul" translate -q "$module" hebrew.txt hebrew_module.exe || fail "tul translate hebrew.txt failed"
mkdir -p payload
printf 'read me\n' >payload/readme.txt
# No Title, so that the caption is the translated one.
printf 'Text\r\n{\r\nA <b>small</b> demo.\r\n}\r\n' >comment.txt
for language in english german hebrew; do
  source_module="$module"
  [ "$language" = english ] || source_module="$scratch/${language}_module.exe"
  (cd payload && run "$tul" a -q --comment ../comment.txt --sfx "$source_module" "../$language.exe" .)
done

# The start dialog's size: the German one is 115 % as wide and 110 % as high inside its frame.
start_installer english "$scratch/english.exe"
drive wait "$english_caption" 20000 || fail "the English start dialog did not appear"
read -r _ _ english_width english_height < <(drive rect "$english_caption")
drive press "$english_caption" 2
finish

start_installer german_install "$scratch/german.exe"
if drive wait "$german_caption" 20000; then
  read -r _ _ width height < <(drive rect "$german_caption")
  # Frames of a few pixels stay as they are, so the ratio lies a little below the percentage.
  [ $((width * 100)) -ge $((english_width * 112)) ] && [ $((width * 100)) -le $((english_width * 116)) ] ||
    fail "German dialog width $width against English $english_width, not about 115 %"
  [ $((height * 100)) -ge $((english_height * 106)) ] && [ $((height * 100)) -le $((english_height * 111)) ] ||
    fail "German dialog height $height against English $english_height, not about 110 %"
  drive dump "$german_caption" | german | grep -q '^1 Button 1 1 Installieren$' || fail "Install is not translated"
  drive dump "$german_caption" | german | grep -q '^2 Button 1 1 Abbrechen$' || fail "Cancel is not translated"
  drive dump "$german_caption" | german | grep -q ' &Zielordner$' || fail "the folder label is not translated"
  drive text "$german_caption" 103 | grep -q "A small demo" || fail "the comment is not shown"
  shot german_start_dialog
  drive press "$german_caption" 1
else
  fail "the German start dialog did not appear"
fi
finish
[ "$code" = 0 ] || fail "the German installation ended with $code"
diff -r payload german_install >/dev/null || fail "German installation: the files differ"

# A prompt: the replace dialog in German.
mkdir -p german_replace
printf 'old\n' >german_replace/readme.txt
start_installer german_replace "$scratch/german.exe" -s2
replace_caption="Ersetzen der Datei bestätigen"
if drive wait "$replace_caption" 20000; then
  drive dump "$replace_caption" | german | grep -q '^108 Button 1 1 &Ja$' || fail "the replace prompt's Yes is not translated"
  shot german_replace_dialog
  drive press "$replace_caption" 108
else
  fail "no German replace dialog"
fi
finish
[ "$(cat german_replace/readme.txt)" = "read me" ] || fail "the German Yes did not replace the file"

# A message box: the summary after damaged data, its caption and text in German, and the
# Install button's string-table text "Close" in German afterwards.
python3 - german.exe <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[data.rindex(b"read me\n")] ^= 0x20
open(path, "wb").write(data)
PY
start_installer german_damaged "$scratch/german.exe"
if drive wait "$german_caption" 20000; then
  drive press "$german_caption" 1
  if drive wait Fehler 20000; then
    drive text Fehler 65535 | german | grep -q "Installationsdateien sind besch" || fail "the German summary box says something else"
    drive press Fehler 1
    drive gone Fehler 5000 || true
    drive dump "$german_caption" | german | grep -q "^1 Button 1 1 Schlie" || fail "Close is not translated"
  else
    fail "no German summary box"
  fi
  drive press "$german_caption" 1
else
  fail "the damaged German installer showed no dialog"
fi
finish
[ "$code" = 3 ] || fail "the damaged German installer ended with $code, not 3"

# Right to left: the Hebrew start dialog is mirrored. It runs, as on a Hebrew system, with
# code page 1255 (a Hebrew locale built here), and so does the driver that finds it.
hebrew_caption="$(grep -A1 'STARTDLG: Pakmor self-extracting archive' hebrew.txt |
  tail -1 | sed 's/^[0-9a-f]*="\(.*\)"$/\1/')"
localedef -i he_IL -f UTF-8 "$scratch/he_IL.UTF-8" || fail "no Hebrew locale could be built"
export LOCPATH="$scratch" WINE_LOCALE=he_IL.UTF-8
start_installer hebrew_install "$scratch/hebrew.exe"
if drive wait "$hebrew_caption" 20000; then
  style="$(drive exstyle "$hebrew_caption")"
  (( style & 0x400000 )) || fail "the Hebrew dialog is not mirrored (extended style $style)"
  drive dump "$hebrew_caption" | hebrew | grep -q '^1 Button 1 1 התקן$' || fail "the Hebrew Install is not translated"
  shot rtl_start_dialog
  drive press "$hebrew_caption" 1
else
  fail "the Hebrew start dialog did not appear"
fi
finish
[ "$code" = 0 ] || fail "the Hebrew installation ended with $code"
diff -r payload hebrew_install >/dev/null || fail "Hebrew installation: the files differ"
unset LOCPATH WINE_LOCALE
# The English dialog is not mirrored.
start_installer english_again "$scratch/english.exe"
drive wait "$english_caption" 20000 && {
  style="$(drive exstyle "$english_caption")"
  (( style & 0x400000 )) && fail "the English dialog is mirrored"
  drive press "$english_caption" 2
}
finish

report_failures "translation cases"
