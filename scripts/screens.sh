#!/usr/bin/env bash
# Draws the README's pictures of the trainer offscreen into docs/screens/. With --windows, the
# pictures of the Windows programs and of the installer under Wine instead
# (scripts/build-windows-gui.sh --start, scripts/test-windows-installer.sh --screens).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --windows ]; then
  scripts/build-windows-gui.sh --start
  shots=$(realpath -m "${TARVELO_WINDOWS_GUI_BUILD:-build-windows-gui}")/screens
  cp "$shots/trainer.png" docs/screens/windows-trainer.png
  cp "$shots/trainer-notation.png" docs/screens/windows-notation.png
  cp "$shots/groovegen-desktop.png" docs/screens/windows-groovegen.png
  cp "$shots/groovegen-desktop-done.png" docs/screens/windows-groovegen-done.png
  scripts/test-windows-installer.sh --screens
  cp "$shots"/windows-installer.png "$shots"/windows-installer-done.png docs/screens/
  exit
fi
scripts/install-deps.sh
BUILD=${TARVELO_RUN_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTARVELO_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target tarvelo-screens
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tarvelo-screens" docs/screens
# The printed notation's first page, as the README shows it.
if [ -f docs/screens/notation.pdf ]; then
  pdftoppm -r 60 -png -singlefile -f 1 -l 1 docs/screens/notation.pdf docs/screens/notation_print
fi
