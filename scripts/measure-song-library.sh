#!/usr/bin/env bash
# The song index over the made library (scripts/make-song-library.sh): the cold index beside
# reading every song.ini and chart file once, in one run, on all cores and on one thread; the
# warm start, a search keystroke and the index's memory; then the warm start through the
# trainer's windows (main window and song browser, offscreen), which needs the Qt build.
#   scripts/measure-song-library.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

export TARVELO_LIBRARY_DIR=${1:-${TMPDIR:-/tmp}/tarvelo-bench-library}
BUILD=$(scripts/build-bench.sh bench_library_index)
"$BUILD/bin/bench_library_index"

GUI_BUILD=${TARVELO_BENCH_GUI_BUILD:-build-bench-gui}
cmake -S . -B "$GUI_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTARVELO_BENCH=ON >/dev/null
cmake --build "$GUI_BUILD" --target bench_song_browser >/dev/null
QT_QPA_PLATFORM=offscreen "$GUI_BUILD/bin/bench_song_browser"
