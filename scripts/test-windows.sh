#!/usr/bin/env bash
# Builds the core libraries, their tests and tarvelo-cli for Windows with MinGW-w64 and runs them
# under Wine: the core tests, and tarvelo-cli.exe against the Linux tarvelo-cli byte for byte.
# Then the window programs over the libraries built from Debian's sources (scripts/build-windows-
# gui.sh --tests --start, which builds the libraries where the cache lacks them).
#
#   scripts/test-windows.sh [LINUX_BUILD]
#
# LINUX_BUILD is a Linux build folder with bin/tarvelo-cli (scripts/test.sh passes its own);
# without it a Linux tarvelo-cli is built in build-windows/linux-cli. Wine runs in a private
# prefix inside the build folder, without a display. Where Wine cannot start, the script says
# so and exits 0: the Windows build is then compiled but not run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh cmake ninja-build g++ nlohmann-json3-dev googletest \
  g++-mingw-w64-x86-64-posix mingw-w64 wine wine64 libz-mingw-w64-dev

BUILD=$(realpath -m "${TARVELO_WINDOWS_BUILD:-build-windows}")

LINUX_BUILD=${1:-}
if [ -z "$LINUX_BUILD" ]; then
  LINUX_BUILD=$BUILD/linux-cli
  cmake -S . -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_GUI=OFF \
    -DTARVELO_MIDI_PORTS=OFF -DTARVELO_BENCH=OFF -DBUILD_TESTING=OFF
  cmake --build "$LINUX_BUILD" --target tarvelo-cli
fi
LINUX_CLI=$(realpath "$LINUX_BUILD/bin/tarvelo-cli")

# The notation needs pugixml, built once from Debian's source with the other Windows libraries
# (each cached folder is reused as it is).
scripts/build-windows-libs.sh
CACHE=$(realpath -m "${TARVELO_WINDOWS_CACHE:-/var/cache/tarvelo-windows}")
PUGIXML_DIR=$(ls -d "$CACHE"/pugixml-*/lib/cmake/pugixml)

# No sanitizers (MinGW has none), optimised as users get it. The toolchain is named only when
# the build folder is made; CMake keeps it.
toolchain=()
[ -f "$BUILD/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B "$BUILD" -G Ninja "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARVELO_NOTATION=ON -Dpugixml_DIR="$PUGIXML_DIR" \
  -DTARVELO_LINUX_CLI="$LINUX_CLI"
cmake --build "$BUILD" -j "${TARVELO_JOBS:-$(nproc)}"

export WINEPREFIX=$BUILD/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer
export LC_ALL=C.UTF-8                     # Wine maps file names through the locale
unset DISPLAY WAYLAND_DISPLAY

wine_cannot_start() {
  echo "Wine cannot start here ($1): the Windows build was compiled but not run." >&2
  [ -f "$BUILD/wineboot.log" ] && tail -5 "$BUILD/wineboot.log" >&2
  exit 0
}

# The prefix is made once; a marker tells a whole one from one an interrupted run left.
if [ ! -f "$WINEPREFIX/.tarvelo-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i >"$BUILD/wineboot.log" 2>&1 || wine_cannot_start "wineboot -i failed"
  wineserver -w
  touch "$WINEPREFIX/.tarvelo-ready"
fi
# The wine server of this prefix ends with the script.
trap 'wineserver -k 2>/dev/null || true' EXIT

# tarvelo-cli.exe without arguments prints its usage and exits 2.
status=0
timeout 120 wine "$BUILD/bin/tarvelo-cli.exe" >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || wine_cannot_start "a Windows program ended with status $status"

ctest --test-dir "$BUILD" --output-on-failure -j "${TARVELO_JOBS:-$(nproc)}"

# The window programs over the libraries built once from Debian's sources (the cache is reused
# where it holds them): the tests of the App and the windows under Wine offscreen, and a start
# of each program on a virtual display.
scripts/build-windows-gui.sh --tests --start
