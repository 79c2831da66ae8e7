# What the wine cases of the module share: running programs under wine, the driver,
# screenshots, failures, and starting an installer in the background. Sourced after
# wine_env.sh by scripts that set here, driver, shots and scratch.

failures=0

run() { "$here/wine_run.sh" "$@"; }
drive() { run "$driver" "$@" 2>/dev/null | tr -d '\r'; }
# A window that has just appeared may not be painted yet.
shot() {
  sleep 0.5
  import -window root -display "$DISPLAY" "$shots/$1.png"
}
# The Windows name of a path on this system.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Starts installer $2 in folder $1 with the remaining arguments, in the background.
start_installer() {
  local folder="$1" program="$2"
  shift 2
  mkdir -p "$folder"
  # A dialog left waiting must not hold the test run: each installer gets two minutes.
  (cd "$folder" && timeout 120 "$here/wine_run.sh" "$program" "$@") &
  installer=$!
}
# Starts $scratch/setup.exe in folder $1 with the remaining arguments.
start() {
  local folder="$1"
  shift
  start_installer "$folder" "$scratch/setup.exe" "$@"
}
# Waits for the installer; its exit code in $code.
finish() {
  code=0
  wait "$installer" || code=$?
}
# Pixels of exactly the error-line colour RGB(160, 0, 0) in a screenshot.
red_pixels() {
  convert "$1" -fill black +opaque '#A00000' -fill white -opaque '#A00000' -format '%[fx:int(mean*w*h)]' info:
}
# Ends the script with the count of failed cases.
report_failures() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures $1 failed"
    exit 1
  fi
  echo "all $1 passed"
}
