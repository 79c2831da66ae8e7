#!/usr/bin/env bash
# Builds every target: native (core, tul, tests) and, for Windows, x86_64 and i686 (each the
# module, tul.exe, the unit tests and the programs the wine cases use; the i686 module is the
# one users get). Prints where the binaries are.
# Usage: scripts/build.sh [native|win64|win32|all]   (default all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
jobs="$(nproc)"
strict="${STRICT:-ON}"

configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/build/$dir" -G Ninja -DSTRICT="$strict" "$@" >/dev/null
  cmake --build "$root/build/$dir" -j "$jobs"
}

case "$what" in all|native) configure_and_build native ;; esac
case "$what" in all|win64)
  configure_and_build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" ;;
esac
case "$what" in all|win32)
  configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" ;;
esac

if [ "$what" = all ] || [ "$what" = win32 ]; then
  size=$(stat -c %s "$root/build/win32/sfx.exe")
  echo "module (i686, stripped): build/win32/sfx.exe, $size bytes ($(( (size + 1023) / 1024 )) KiB of the 100 KiB budget)"
  echo "module imports: $(i686-w64-mingw32-objdump -p "$root/build/win32/sfx.exe" | awk '/DLL Name/ {print $3}' | sort | tr '\n' ' ')"
fi
if [ "$what" = all ]; then
  echo "tul (Linux):        build/native/tul"
  echo "module (x86_64):    build/win64/sfx.exe"
  echo "tul (Windows):      build/win32/tul.exe (i686), build/win64/tul.exe (x86_64)"
fi

# A demo installer that tul makes from samples/demo with the shipped i686 module (the x86_64
# one when only that is built, a plain archive when neither is), then unpacked on this system
# with tul to show what it holds. A failure here is reported but does not fail the build.
make_demo() {
  local tul="$root/build/native/tul" demo="$root/samples/demo" module=""
  local installer="$root/build/demo.tul" sfx=()
  if [ -f "$root/build/win32/sfx.exe" ]; then
    module="$root/build/win32/sfx.exe"
  elif [ -f "$root/build/win64/sfx.exe" ]; then
    module="$root/build/win64/sfx.exe"
  fi
  if [ -n "$module" ]; then
    installer="$root/build/demo-installer.exe"
    sfx=(--sfx "$module")
  fi
  (cd "$demo/payload" && "$tul" a -q -f "${sfx[@]}" --comment "$demo/script.txt" "$installer" .) &&
    rm -rf "$root/build/demo-out" &&
    "$tul" x -q -o "$root/build/demo-out" "$installer" &&
    echo "demo installer:     ${installer#"$root"/} (from samples/demo${module:+ and ${module#"$root"/}}), unpacked into build/demo-out:" &&
    (cd "$root/build/demo-out" && find . -mindepth 1 | sort | sed 's|^\./|  |')
}
if { [ "$what" = all ] || [ "$what" = native ]; } && [ -x "$root/build/native/tul" ]; then
  make_demo || echo "demo installer: not made (see the messages above)"
fi
