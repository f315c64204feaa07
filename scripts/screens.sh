#!/usr/bin/env bash
# Draws the README's pictures of the trainer offscreen into docs/screens/.
# The pictures of the Windows programs and the installer under Wine are taken by
# scripts/build-windows-gui.sh --start and scripts/test-windows-installer.sh --screens into
# build-windows-gui/screens/, from where they are copied into docs/screens/ (windows-*.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${TARVELO_RUN_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTARVELO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target tarvelo-screens
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tarvelo-screens" docs/screens
