#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UBSan and _GLIBCXX_ASSERTIONS, warnings as errors,
# and runs every test; then the core and tarvelo-cli built for Windows, run under Wine
# (scripts/test-windows.sh, compared with this build's tarvelo-cli), and the window programs for
# Windows with their tests and a start of each under Wine, and the Windows installer installed
# and removed under Wine (scripts/test-windows-installer.sh); and the trainer without its
# own audio (TARVELO_AUDIO=OFF), a second build of only the App's, the window's and the
# play-through's tests.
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

# The trainer without its own audio: the same flags, only the test programs it runs.
NOAUDIO=${TARVELO_TEST_NOAUDIO_BUILD:-$BUILD-noaudio}
noaudio_dirs=(app gui playback)
noaudio_start=$SECONDS
cmake -S . -B "$NOAUDIO" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DTARVELO_SANITIZE=ON \
  -DTARVELO_WERROR=ON \
  -DTARVELO_BENCH=OFF \
  -DTARVELO_AUDIO=OFF >/dev/null
cmake --build "$NOAUDIO" --target app_core_test app_score_test starter_songs_test gui_test playback_test
noaudio_seconds=$((SECONDS - noaudio_start))

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Both parts run whatever the other gives; the Linux tests report last.
windows_status=0
windows_start=$SECONDS
scripts/test-windows.sh "$BUILD" || windows_status=$?
# The installer, installed and removed under Wine.
[ "$windows_status" != 0 ] || scripts/test-windows-installer.sh || windows_status=$?
echo "The Windows part took $((SECONDS - windows_start)) s."
linux_status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || linux_status=$?
# Each test folder of the build without the own audio holds only programs that were built.
noaudio_start=$SECONDS
for dir in "${noaudio_dirs[@]}"; do
  ctest --test-dir "$NOAUDIO/tests/$dir" --output-on-failure -j "$(nproc)" || linux_status=$?
done
noaudio_seconds=$((noaudio_seconds + SECONDS - noaudio_start))
echo "The build without the own audio and its tests took $noaudio_seconds s."
if [ "$windows_status" != 0 ]; then
  echo "The Windows part (scripts/test-windows.sh, scripts/test-windows-installer.sh) failed" \
    "with status $windows_status." >&2
  exit "$windows_status"
fi
exit "$linux_status"
