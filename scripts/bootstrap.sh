#!/usr/bin/env bash
# Installs every tool the build, the tests and the benchmarks need, from Debian's packages.
# Idempotent: when everything is present it only checks and returns within seconds.
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev libssl-dev zlib1g-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 xvfb xdotool  # wine32: runs the shipped 32-bit module and the i686 tests
  osslsigncode openssl  # for tests only: an installer signed with a throw-away certificate
  python3 gzip xz-utils zstd bc
  libdeflate-dev libdeflate-tools  # for benchmarks only: a peer deflate decoder
  netpbm imagemagick x11-apps
  locales  # for tests only: the Hebrew locale a translated installer runs in under wine
  python3-ppmd  # for tests only: an independent codec of the context model
  libdeflate-tools time  # for bench/speed_bench.sh only: a peer compressor and CPU time and memory
)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive

# The 32-bit wine comes from the i386 architecture, which a fresh machine does not have yet.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "bootstrap: adding the i386 architecture (for wine32)"
  $sudo_cmd dpkg --add-architecture i386
  $sudo_cmd apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The 32-bit tests must never be skipped quietly: without the 32-bit loader, stop here; on a
# kernel that runs no 32-bit programs (no IA-32 emulation) say so loudly, as the i686 build's
# wine tests then show as one skipped test.
if [ ! -x /usr/lib/wine/wine ]; then
  echo "bootstrap: the 32-bit wine loader /usr/lib/wine/wine is missing after installing wine32:i386;" \
       "the shipped i686 module cannot be tested on this machine" >&2
  exit 1
fi
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "bootstrap: WARNING: this machine's kernel runs no 32-bit programs (/usr/lib/wine/wine fails):" \
       "the i686 build is built but its wine tests cannot run here; the x86_64 build runs every suite" >&2
fi
echo "bootstrap: all tools present"
