#!/usr/bin/env bash
# The HTML view under wine, which has no HTML engine, so the plain form is what shows:
# html_view_probe.exe calls the view directly with the browser control missing and with a
# control that never provides its document (the wait must end at its limit); an installer
# whose Text and License are HTML shows both as plain text, tags gone, in the start dialog's
# rich edit and the licence dialog's text control. Screenshots of both dialogs.
# Usage: html_view_cases.sh TUL_EXE MODULE_EXE DRIVER_EXE PROBE_EXE SHOT_DIR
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
scratch="$(mktemp -d "${TMPDIR:-/tmp}/html_view_cases.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
caption="HTML demo"
. "$here/dialog_helpers.sh"

# ---- The view called directly ------------------------------------------------------------
# The test environment disables the browser library: the control cannot be created.
run "$probe" missing || fail "the view with the browser control missing (see above)"
# With the browser library back the control is created, but without an engine its document
# never comes. The overrides are set whole, as a repeated name would leave the choice open.
if ! (export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d" && "$(wine_loader "$probe")" "$probe" waiting </dev/null); then
  fail "the view waiting for a document that never comes (see above)"
fi

# ---- An installer with HTML texts ---------------------------------------------------------
mkdir -p payload
printf 'read me\n' >payload/readme.txt
printf 'Title=HTML demo\r\nText\r\n{\r\n<p><b>Welcome</b></p><p>This installs <b>two</b> small <i>files</i>.</p><p>Press Install.</p>\r\n}\r\n' >comment.txt
printf 'License\r\n{\r\n<p>Use this demo <b>freely</b>.</p>No warranty<br>of any kind.\r\n}\r\n' >>comment.txt
(cd payload && run "$tul" a -q --comment ../comment.txt --sfx "$module" ../setup.exe .)
start_installer interactive "$scratch/setup.exe"
if drive wait License 20000; then
  licence="$(drive text License 101)"
  grep -q "^Use this demo freely\.$" <<<"$licence" || fail "the licence is not shown as plain text: $licence"
  grep -q "^No warranty$" <<<"$licence" && grep -q "^of any kind\. *$" <<<"$licence" ||
    fail "<br> did not break the licence's line: $licence"
  shot html_license_dialog
  drive press License 1
else
  fail "the licence dialog did not appear"
fi
if drive wait "$caption" 20000; then
  shown="$(drive text "$caption" 103)"
  grep -q "This installs two small files\." <<<"$shown" || fail "the Text is not shown as plain text: $shown"
  grep -q "^Press Install\.$" <<<"$shown" || fail "a paragraph did not start a line of its own: $shown"
  grep -q "[<>]" <<<"$shown" && fail "tags are left in the text: $shown"
  drive dump "$caption" | grep -qi "^103 RichEdit[^ ]* 1 " || fail "the rich edit is not shown"
  drive dump "$caption" | grep -q "TulHtmlClassName" && fail "a view window is left over the text"
  shot html_start_dialog
  drive press "$caption" 1
else
  fail "the start dialog did not appear"
fi
finish
[ "$code" = 0 ] || fail "the installation ended with $code"
diff -r payload interactive >/dev/null || fail "the files differ"

echo "screenshots in $shots"
report_failures "HTML view cases"
