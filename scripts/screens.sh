#!/usr/bin/env bash
# Draws the README's pictures of the trainer offscreen into docs/screens/.
set -euo pipefail
cd "$(dirname "$0")/.."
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
