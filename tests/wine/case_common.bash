# What the Windows case scripts share (sourced): a scratch folder of their own, removed at the
# end, entered; `run` for a Windows program under wine with its exit code; `fail` to end
# with a message. Expects `here` to name tests/wine.
scratch="$(mktemp -d)"
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
cd "$scratch"
run() { "$here/wine_run.sh" "$@"; }
fail() {
  echo "FAIL: $*"
  exit 1
}
