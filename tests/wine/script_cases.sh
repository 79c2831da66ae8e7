#!/usr/bin/env bash
# The installer script end to end under wine: installers that tul.exe builds with a script
# in their comment are started, driven by tests/wine/driver/ui_driver.exe where they show
# a window, and what the script asked for is checked from outside: the destination that
# Path proposes and SavePath remembers (read with regedit /E), the shortcuts (read back
# through the shell link interface), setup and presetup programs (a stand-in that reports
# what it saw), Delete with a file in use, and TempMode with its question and its folder.
# Usage: script_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE PROBE_EXE SHOT_DIR
#        (WINE_SESSION_DIR set, as for wine_run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tul="$1"
module="$2"
driver="$3"
probe="$4"
shots="$5"
. "$here/wine_env.sh"
mkdir -p "$shots"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/script_cases.XXXXXX")"
cleanup() {
  rm -rf "$scratch"
  [ -z "${foreign_temp:-}" ] || rm -rf "$foreign_temp"
}
trap cleanup EXIT
cd "$scratch"
. "$here/dialog_helpers.sh"

# The path on this system of a name on the prefix's drive C.
unixpath() {
  local name="${1//\\//}"
  printf '%s/drive_c%s' "$WINEPREFIX" "${name#[Cc]:}"
}
# Starts installer $2 (a file of the scratch folder) in folder $1 with the remaining
# arguments, in the background.
start() {
  local folder="$1" installer_file="$2"
  shift 2
  start_installer "$folder" "$scratch/$installer_file" "$@"
}
# Builds installer $1 from folder payload with the script given as printf format $2.
build() {
  # shellcheck disable=SC2059
  printf "$2" >"$1.txt"
  (cd payload && run "$tul" a -q -f --comment "../$1.txt" --sfx "$module" "../$1.exe" .)
}
# Waits up to 20 s for a report of the stand-in setup program to say "done".
report_done() {
  local _
  for _ in $(seq 1 200); do
    grep -q '^done' "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
value_of() { tr -d '\r' <"$2" | sed -n "s/^$1=//p" | head -n 1; }
# The report $2 holds the line $1 (the stand-in writes CR LF).
report_has() { tr -d '\r' <"$2" 2>/dev/null | grep -qxF "$1"; }

mkdir -p payload/docs
printf 'read me\n' >payload/readme.txt
printf 'a guide\n' >payload/docs/guide.txt
cp "$probe" payload/probe.exe
payload_listing="$(cd payload && find . | sort)"
same_as_payload() { [ "$(cd "$1" && find . | sort)" = "$payload_listing" ] && diff -r payload "$1" >/dev/null; }

# ---- Title, Text, Path and Silent -------------------------------------------------------
build texts 'Title=Script demo\r\nText=First line of the text\r\nText\r\n{\r\nA block of text   \r\n}\r\nPath=.\\relative\r\n'
start texts texts.exe
if drive wait "Script demo" 20000; then
  drive text "Script demo" 101 | grep -qx 'relative' || fail "Path=.\\relative did not propose the relative folder"
  shown="$(drive text "Script demo" 103)"
  grep -q "First line of the text" <<<"$shown" || fail "the first Text is not shown"
  grep -q "^A block of text$" <<<"$shown" || fail "the Text block is not shown, or keeps its trailing blanks"
  [ "$(grep -n 'First line' <<<"$shown" | cut -d: -f1)" -lt "$(grep -n 'A block' <<<"$shown" | cut -d: -f1)" ] ||
    fail "the Text lines are not joined in script order on lines of their own"
  shot script_text_dialog
  drive press "Script demo" 1
else
  fail "the dialog named by Title did not appear"
fi
finish
[ "$code" = 0 ] || fail "the Title/Text/Path installer ended with $code"
same_as_payload texts/relative || fail "Path=.\\relative: the files differ"

# Silent in the script: 1 shows no window at all, a bare Silent shows progress and starts
# by itself; neither waits for anyone.
for silent in 'Silent=1' 'Silent'; do
  label="$(tr -c 'a-z0-9\n' _ <<<"${silent,,}")"
  build "$label" "Title=Script demo\r\nPath=.\\\\relative\r\n$silent\r\n"
  start "$label" "$label.exe"
  finish
  [ "$code" = 0 ] || fail "$silent ended with $code"
  same_as_payload "$label/relative" || fail "$silent: the files differ"
done

# ---- SavePath: the destination confirmed in the first run is proposed by the second -----
remembered_key='HKEY_CURRENT_USER\Software\Pakmor SFX'
# Path's folder lies in the program files folder that the module sees (the 32-bit one for an
# i686 module); the remembered value is named after it.
program_files="$(program_files_of "$module")"
run reg delete "$remembered_key" /f >/dev/null 2>&1 || true
build saved 'Title=Saved demo\r\nSavePath\r\nPath=Saved Demo\r\n'
start saved_first saved.exe
chosen="$(winpath "$scratch/chosen")"
if drive wait "Saved demo" 20000; then
  proposed="$(drive text "Saved demo" 101)"
  [[ "$proposed" == *"$program_files\\Saved Demo" ]] || fail "SavePath: Path did not propose its folder: $proposed"
  drive settext "Saved demo" 101 "$chosen"
  drive press "Saved demo" 1
fi
finish
[ "$code" = 0 ] || fail "the first SavePath run ended with $code"
same_as_payload chosen || fail "SavePath: the files differ"
run regedit /E saved.reg "$remembered_key" >/dev/null 2>&1 || true
iconv -f UTF-16LE -t UTF-8 saved.reg 2>/dev/null | tr -d '\r' >saved.txt || true
grep -qF "\"C%%$program_files%Saved Demo\"=\"${chosen//\\/\\\\}\"" saved.txt ||
  fail "SavePath did not remember the destination: $(grep -F Saved saved.txt || echo nothing)"
start saved_second saved.exe
if drive wait "Saved demo" 20000; then
  [ "$(drive text "Saved demo" 101)" = "$chosen" ] || fail "the second run did not propose the remembered destination"
  drive press "Saved demo" 2
fi
finish
run reg delete "$remembered_key" /f >/dev/null 2>&1 || true

# ---- Shortcut: desktop, programs (in a sub-folder), start menu, startup -----------------
build shortcuts 'Shortcut=D,probe.exe,,Probe on the desktop,Probe Desktop\r\nShortcut=P,probe.exe --flag value,Script Demo,A program entry,Probe Program,probe.exe\r\nShortcut=s,docs\\guide.txt\r\nShortcut=T,probe.exe,,,Probe Startup\r\n'
start shortcuts shortcuts.exe -s
finish
[ "$code" = 0 ] || fail "the shortcut installer ended with $code"
dest="$(winpath "$scratch/shortcuts")"
# CSIDL, link name, then the lines expected from it.
check_link() {
  local folder="$1" name="$2" got
  shift 2
  got="$(drive link "$folder" "$name")" || { fail "no shortcut $name"; return; }
  for line in "$@"; do
    grep -qxF "$line" <<<"$got" || fail "shortcut $name: no line '$line' in: $(tr '\n' '|' <<<"$got")"
  done
}
check_link 16 "Probe Desktop.lnk" "target=$dest\\probe.exe" "arguments=" "folder=$dest" "description=Probe on the desktop"
check_link 2 "Script Demo\\Probe Program.lnk" "target=$dest\\probe.exe" "arguments=--flag value" "folder=$dest" \
  "description=A program entry" "icon=probe.exe,0"
check_link 11 "guide.txt.lnk" "target=$dest\\docs\\guide.txt" "folder=$dest\\docs"
check_link 7 "Probe Startup.lnk" "target=$dest\\probe.exe"
find "$HOME" "$WINEPREFIX/drive_c/users" \( -name 'Probe *.lnk' -o -name guide.txt.lnk \) -delete 2>/dev/null || true
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Script\ Demo

# ---- Setup: started after extraction with sfxcmd and sfxname; -sp replaces its parameters
build setup "Setup=probe.exe $(winpath "$scratch/setup_report.txt" | sed 's/\\/\\\\/g') 300\r\n"
start setup_run setup.exe -s
finish
[ "$code" = 0 ] || fail "the setup installer ended with $code"
if report_done setup_report.txt; then
  [ "$(value_of argument setup_report.txt)" = 300 ] || fail "Setup: the parameters did not arrive"
  [ "$(value_of folder setup_report.txt)" = "$(winpath "$scratch/setup_run")" ] || fail "Setup: not started in the destination"
  report_has file=readme.txt setup_report.txt || fail "Setup ran before the extraction"
  [ "$(value_of sfxname setup_report.txt)" = "$(winpath "$scratch/setup.exe")" ] || fail "Setup did not see sfxname"
  value_of sfxcmd setup_report.txt | grep -q 'setup.exe.* -s$' || fail "Setup did not see sfxcmd"
else
  fail "the setup program did not run"
fi
start setup_params setup.exe -s "-sp$(winpath "$scratch/params_report.txt") 0"
finish
report_done params_report.txt || fail "-sp did not replace the setup program's parameters"

# An .inf file is installed through its "Install" verb: its registry line appears.
inf_key='HKCU\Software\Pakmor SFX inf case'
run reg delete "$inf_key" /f >/dev/null 2>&1 || true
mkdir -p inf_payload
printf '[Version]\r\nSignature="$Windows NT$"\r\n\r\n[DefaultInstall]\r\nAddReg=demo.reg\r\n\r\n[demo.reg]\r\nHKCU,"Software\\Pakmor SFX inf case",Installed,,"yes"\r\n' >inf_payload/driver.inf
printf 'Setup=driver.inf\r\n' >inf.txt
(cd inf_payload && run "$tul" a -q -f --comment ../inf.txt --sfx "$module" ../inf.exe .)
start inf_run inf.exe -s
finish
[ "$code" = 0 ] || fail "the .inf installer ended with $code"
installed=no
for _ in $(seq 1 100); do
  if run reg query "$inf_key" /v Installed 2>/dev/null | grep -q yes; then installed=yes; break; fi
  sleep 0.2
done
[ "$installed" = yes ] || fail "Setup=driver.inf was not installed with the Install verb"
run reg delete "$inf_key" /f >/dev/null 2>&1 || true

# ---- Presetup before Delete and extraction; Delete with a file in use -------------------
mkdir -p update/old_folder
cp "$probe" update/pre.exe
cp "$probe" update/busy.exe
printf 'old\n' >update/old.txt
printf 'x\n' >update/old_folder/x.txt
printf 'log\n' >update/a.log
printf 'log\n' >update/b.log
printf 'keep\n' >update/keep.txt
printf 'above\n' >above.txt
pre_report="$(winpath "$scratch/pre_report.txt" | sed 's/\\/\\\\/g')"
# A program that only the search path holds is never started: the control run shows that
# the search path does find it.
mkdir -p on_path
cp "$probe" on_path/elsewhere.exe
export WINEPATH
WINEPATH="$(winpath "$scratch/on_path")"
run cmd /c elsewhere.exe "$(winpath "$scratch/path_control.txt")" >/dev/null 2>&1 || true
report_done path_control.txt || fail "the control run did not find the program along the search path"
path_report="$(winpath "$scratch/path_report.txt" | sed 's/\\/\\\\/g')"
build update "Presetup=elsewhere $path_report\r\nPresetup=pre $pre_report 800\r\nDelete=old.txt\r\nDelete=old_folder\r\nDelete=*.log\r\nDelete=busy.exe\r\nDelete=..\\\\above.txt\r\nDelete=..\r\n"
run reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f >/dev/null 2>&1 || true
# A running program cannot be deleted, but it can be moved aside. It is started last and
# runs long enough for a slow machine to reach the Delete pass while it still runs.
(cd update && timeout 60 "$here/wine_run.sh" busy.exe "$(winpath "$scratch/busy_report.txt")" 20000) &
busy=$!
for _ in $(seq 1 200); do [ -s busy_report.txt ] && break; sleep 0.1; done
start update update.exe -s
finish
[ "$code" = 0 ] || fail "the update installer ended with $code"
unset WINEPATH
[ ! -e path_report.txt ] || fail "Presetup started a program found along the search path"
if grep -q '^done' pre_report.txt 2>/dev/null; then
  report_has file=readme.txt pre_report.txt && fail "Presetup ran after the extraction"
  report_has file=old.txt pre_report.txt || fail "Presetup ran after Delete"
else
  fail "the presetup program was not started, or not waited for"
fi
for gone in old.txt old_folder a.log b.log busy.exe; do
  [ ! -e "update/$gone" ] || fail "Delete left $gone"
done
[ -e update/keep.txt ] || fail "Delete removed a file it was not asked to"
# Beside the destination is the script author's right; the folder above it never goes.
[ ! -e above.txt ] || fail "Delete=..\\above.txt did not delete the file beside the destination"
[ -d update ] || fail "Delete=.. removed the destination's parent"
[ -e update/busy.exe.0.tmp ] || fail "the program in use was not moved aside"
pending="$(run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' || true)"
grep -q 'busy.exe.0.tmp' <<<"$pending" || fail "the file moved aside is not deleted at the next restart"
run reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f >/dev/null 2>&1 || true
same_listing="$(cd update && find . -path ./keep.txt -prune -o -path ./pre.exe -prune -o -name 'busy.exe.0.tmp' -prune -o -print | sort)"
[ "$same_listing" = "$payload_listing" ] || fail "the update did not extract the payload"
wait "$busy" || true

# ---- TempMode: its question, a folder of its own, Setup waited for, the folder removed ---
temp_report="$(winpath "$scratch/temp_report.txt" | sed 's/\\/\\\\/g')"
build temp "Title=Temp demo\r\nTempMode=Run the demo setup now?\\\\nIt unpacks into a temporary folder.,Temp demo question\r\nSetup=probe.exe $temp_report 1500\r\n"
# -s asks nothing; the run shows where the temporary folders go.
start temp_silent temp.exe -s
finish
[ "$code" = 0 ] || fail "TempMode with -s ended with $code"
grep -q '^done' temp_report.txt 2>/dev/null || fail "TempMode did not wait for the setup program"
temp_folder="$(value_of folder temp_report.txt)"
case "$temp_folder" in *\\TulSFX[0-9]*) ;; *) fail "TempMode did not extract into a TulSFX folder: $temp_folder" ;; esac
[ ! -e "$(unixpath "$temp_folder")" ] || fail "the temporary folder was not removed"
temp_parent="$(dirname "$(unixpath "$temp_folder")")"
# A folder someone else made under the first name is never taken over, nor removed.
n=0
while [ -e "$temp_parent/TulSFX$n" ]; do n=$((n + 1)); done
foreign_temp="$temp_parent/TulSFX$n"
mkdir "$foreign_temp"
printf 'not yours\n' >"$foreign_temp/marker.txt"
rm -f temp_report.txt
start temp_yes temp.exe
if drive wait "Temp demo question" 20000; then
  drive text "Temp demo question" 65535 | grep -q "Run the demo setup now?" || fail "the TempMode question says something else"
  drive text "Temp demo question" 65535 | grep -q "^It unpacks into a temporary folder.$" || fail "\\n did not break the question's line"
  shot tempmode_question
  drive press "Temp demo question" 6
else
  fail "no TempMode question"
fi
finish
[ "$code" = 0 ] || fail "TempMode answered Yes ended with $code"
grep -q '^done' temp_report.txt 2>/dev/null || fail "TempMode (Yes) did not wait for the setup program"
temp_folder="$(value_of folder temp_report.txt)"
[ "$temp_folder" != "$(winpath "$foreign_temp")" ] && [ "$(unixpath "$temp_folder")" != "$foreign_temp" ] ||
  fail "TempMode took over a folder made by someone else"
[ ! -e "$(unixpath "$temp_folder")" ] || fail "the temporary folder was not removed after Yes"
[ -e "$foreign_temp/marker.txt" ] || fail "a temporary folder made by someone else was removed"
report_has file=readme.txt temp_report.txt || fail "TempMode: the setup program did not see the files"
before="$(ls "$temp_parent" | sort)"
start temp_no temp.exe
if drive wait "Temp demo question" 20000; then drive press "Temp demo question" 7; else fail "no TempMode question for No"; fi
finish
[ "$code" = 255 ] || fail "TempMode answered No ended with $code, not 255"
[ "$(ls "$temp_parent" | sort)" = "$before" ] || fail "TempMode answered No left a folder behind"
[ -z "$(ls -A temp_no)" ] || fail "TempMode answered No extracted files"

echo "screenshots in $shots"
report_failures "script cases"
