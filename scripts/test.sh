#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UBSan and _GLIBCXX_ASSERTIONS, warnings as errors,
# and runs every test; then the core and tarvelo-cli built for Windows, run under Wine
# (scripts/test-windows.sh, compared with this build's tarvelo-cli).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=${TARVELO_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DTARVELO_SANITIZE=ON \
  -DTARVELO_WERROR=ON \
  -DTARVELO_BENCH=OFF
cmake --build "$BUILD"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Both parts run whatever the other gives; the Linux tests report last.
windows_status=0
windows_start=$SECONDS
scripts/test-windows.sh "$BUILD" || windows_status=$?
echo "The Windows part took $((SECONDS - windows_start)) s."
linux_status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || linux_status=$?
if [ "$windows_status" != 0 ]; then
  echo "The Windows part (scripts/test-windows.sh) failed with status $windows_status." >&2
  exit "$windows_status"
fi
exit "$linux_status"
